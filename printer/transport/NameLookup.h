// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printer/PrinterStatus.h"
#include "printer/transport/TcpSocket.h"

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Resolves a printer's address text for the TCP link without holding the
// caller's thread: getaddrinfo cannot be interrupted, and a name server that
// does not answer keeps it for many seconds. A numeric address is resolved at
// once on the caller's thread; a host name on a worker thread whose result
// the caller waits for in slices (Wait), so it can keep the user interface
// alive, watch its time-out and honour a cancel between them.
//
// Destroying a lookup that has not finished abandons it: the worker runs on
// to the end of its getaddrinfo on its own copy of the request and its result
// is dropped. Nothing else is shared with it.
class NameLookup {
public:
    // What resolves a host name (host NUL-terminated, port in host byte
    // order): TcpSocket::Resolve unless a test gives another. It runs on the
    // worker thread.
    using Resolver = std::function<PrinterStatus(const char* host, uint16_t port, std::vector<TcpAddress>& out)>;

    // Starts resolving host for port; a null resolver means TcpSocket::Resolve.
    NameLookup(const QByteArray& host, uint16_t port, Resolver resolver = {});
    ~NameLookup();
    NameLookup(const NameLookup&) = delete;
    NameLookup& operator=(const NameLookup&) = delete;

    // Waits at most milliseconds for the result; true once it is there.
    bool Wait(int milliseconds);
    // Once Wait said true: kPrinterOK with at least one address,
    // kPrinterLookupFailed, or kPrinterSystemError when no worker could start.
    PrinterStatus Status() const;
    std::vector<TcpAddress> TakeAddresses();

private:
    struct State;
    std::shared_ptr<State> mState;
};
