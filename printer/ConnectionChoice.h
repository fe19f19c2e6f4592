// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printer/PrinterConnection.h"

#include <memory>

// Whatever tells which printer the user chose: the transport kind and its
// endpoint. The printer chooser (windows/ChooserWindow.h) is one; the printer
// link knows it only through this interface, so it needs no widgets.
class ConnectionChoice {
public:
    virtual ~ConnectionChoice() = default;
    // The chosen kind; info, when given, receives the endpoint.
    virtual ConnectionType GetConnectionType(PrinterConnectInfo* info) = 0;
};

// The connection of the choice, with no availability check (the chooser has
// probed the printer before it closed); null for an unknown kind.
std::unique_ptr<PrinterConnection> CreatePrinterConnection(ConnectionChoice& chooser);
