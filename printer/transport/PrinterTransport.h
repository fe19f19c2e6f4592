// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printer/PrinterStatus.h"

#include <QString>
#include <cstdint>

// The transport kind, stored in the preferences as this number.
enum ConnectionType : uint8_t {
    kConnectionUSB = 0,
    kConnectionTCP = 1,
};

// The endpoint of one printer: for TCP the host name or dotted address as the
// user typed it, for USB the address the plug-in reports for a device.
struct PrinterConnectInfo {
    QByteArray address;

    friend bool operator==(const PrinterConnectInfo&, const PrinterConnectInfo&) = default;
};

// What a transport asks of the session that drives it while it waits: the
// death timer (re-armed, disarmed, checked between poll slices) and whether
// the exchange was cancelled. checkForDeath also keeps the progress window
// alive.
class TransportWaiter {
public:
    virtual void resetDeathTimer() = 0;
    virtual void cancelDeathTimer() = 0;
    // True when the timer is not armed (expired, never set, or cancelled).
    virtual bool checkForDeath() = 0;
    virtual bool IsDeathTimerArmed() const = 0;
    virtual bool IsCancelled() const = 0;

protected:
    ~TransportWaiter() = default;
};

// One way of moving bytes to a printer: TCP (TcpTransport), the USB plug-in
// (USBTransport), or a test's script. It opens and ends one link and moves
// bytes on it; it knows nothing of PJL, of nesting or of the answer cache.
// The session above it (PJLSession) counts the levels, frames the commands
// and owns the timer every wait of the transport is measured by.
//
// Statuses are PrinterStatus: a byte count or 0, or a negative status.
class PrinterTransport {
public:
    virtual ~PrinterTransport() = default;

    // Set by the session that owns the transport, before any other call.
    void SetWaiter(TransportWaiter& waiter) { mWaiter = &waiter; }

    virtual ConnectionType GetConnectionType() const = 0;
    // The localised name of the transport ("TCP", "USB").
    virtual QString CopyTransportName() = 0;
    // Appended to the display name; empty unless the transport has more to
    // say (TCP: the address).
    virtual QString CopyAdditionalNameInfo();

    // Establishes the link to the endpoint: kPrinterOK or a negative status.
    virtual PrinterStatus OpenLink() = 0;
    // Ends the link: the transport's status, kPrinterNotConnected without one.
    virtual PrinterStatus CloseLink() = 0;
    // Ends the link after a cancel: what the transport still holds for the
    // printer is thrown away, so that the printer does not go on taking
    // work the user stopped. CloseLink unless the transport can do better.
    virtual void AbortLink() { CloseLink(); }
    // At most maximum bytes that have arrived: their number (1 or more), 0
    // when nothing has arrived yet, or a negative status. Must come back
    // within a bounded time or end with kPrinterTimedOut once checkForDeath
    // reports expiry (kPrinterCancelled when it was cancelled).
    virtual int32_t Read(char* buffer, uint32_t maximum) = 0;
    // As Read, but never delivers a byte past the first delimiter, so a
    // transport with a receive buffer can hand over a run of text at once
    // while the bytes after the delimiter stay for the next read. Here a
    // single byte is read.
    virtual int32_t ReadThrough(char* buffer, uint32_t maximum, char delimiter);
    // Sends all length bytes in order: length, or a negative status.
    virtual int32_t Write(const char* buffer, uint32_t length) = 0;
    // Drops whatever the printer sent that nobody asked for yet, without
    // waiting. Nothing here; each transport that buffers or polls supplies it.
    virtual void DiscardWaiting();

protected:
    TransportWaiter& Waiter() const { return *mWaiter; }

private:
    TransportWaiter* mWaiter = nullptr;
};
