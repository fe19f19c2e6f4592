// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printer/transport/PrinterTransport.h"
#include "usb/USBComm.h"

#include <QString>
#include <memory>

class Bundle;
class QLibrary;

// The USB plug-in "USBComm" (usb/USBComm.h): USBComm.so in a bundle's plug-in folder,
// and the seven functions looked up in it.
//
// It is loaded from the absolute path of that folder only, never from the
// working directory or a library search path. The first Load that finds the
// file keeps its outcome for the life of the object, so a plug-in lacking one
// of the seven functions stays unusable; while the file is missing every Load
// looks again. The library is never unloaded.
//
// Main thread only.
class USBCommPlugin {
public:
    static constexpr const char* kFileName = "USBComm.so";

    // The plug-in of that resource folder, not loaded yet.
    explicit USBCommPlugin(const Bundle& bundle);
    ~USBCommPlugin();
    USBCommPlugin(const USBCommPlugin&) = delete;
    USBCommPlugin& operator=(const USBCommPlugin&) = delete;

    // The plug-in of the program's own resource folder, shared by every USB
    // connection for the life of the process.
    static USBCommPlugin& Main();

    // kPrinterOK when the library opened and has all seven functions;
    // kPrinterPluginMissing while there is no file, kPrinterPluginUnusable
    // for one that does not load or lacks a function.
    PrinterStatus Load();

    // The table; every pointer is set once Load returned kPrinterOK.
    USBCommScanProc ScanProc = nullptr;
    USBCommGetAddressProc GetAddressProc = nullptr;
    USBCommGetNameProc GetNameProc = nullptr;
    USBCommOpenProc OpenProc = nullptr;
    USBCommCloseProc CloseProc = nullptr;
    USBCommReadProc ReadProc = nullptr;
    USBCommWriteProc WriteProc = nullptr;

private:
    QString mPath;
    std::unique_ptr<QLibrary> mBundle;
    PrinterStatus mBundleLoadErr = kPrinterPluginMissing;
};

// The printer link's status for a status of the plug-in's table (libusb's
// numbers): I/O, overflow, a halted endpoint, an interrupted transfer and
// any number not listed are kPrinterIOError; no memory and not supported
// kPrinterSystemError; no device and not found kPrinterNoDevice; access
// kPrinterAccessDenied; busy kPrinterDeviceBusy; time-out kPrinterTimedOut;
// an invalid parameter kPrinterBadDeviceRequest. 0 is kPrinterOK; a
// positive number, where the table has only statuses, is kPrinterIOError.
PrinterStatus PrinterStatusFromUSBComm(int32_t status);

// The link through the USB plug-in. Device work is all the plug-in's; this
// class maps the transport operations onto its table.
//
// Only the session's outermost Open reaches the plug-in's "Open", and only
// the Close that brings the count back to 0 calls its "Close". Read and Write
// without an open device give kPrinterNotConnected. Every plug-in failure
// leaves this class as a status of printer/PrinterStatus.h
// (PrinterStatusFromUSBComm). A transport destroyed while it still holds a
// device closes it, so the printer goes back to the system's driver.
class USBTransport : public PrinterTransport {
public:
    // Through plugin, which must outlive the transport.
    USBTransport(const PrinterConnectInfo& info, USBCommPlugin& plugin);
    ~USBTransport() override;

    ConnectionType GetConnectionType() const override { return kConnectionUSB; }
    // The localised "USB".
    QString CopyTransportName() override;

    PrinterStatus OpenLink() override;
    // The plug-in's status; kPrinterNotConnected when no device is held.
    PrinterStatus CloseLink() override;
    int32_t Read(char* buffer, uint32_t maximum) override;
    // length, or a status; a plug-in that reports another count than length
    // lost bytes, which is kPrinterIOError.
    int32_t Write(const char* buffer, uint32_t length) override;
    void DiscardWaiting() override;

    // The plug-in's handle of the open device; 0 when none is open.
    int32_t GetDeviceHandle() const { return mDeviceHandle; }

private:
    PrinterConnectInfo mConnectInfo;
    USBCommPlugin& mPlugin;
    int32_t mDeviceHandle = 0;
};
