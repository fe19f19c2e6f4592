// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/ConnectionChoice.h"

#include "printer/PrinterConnectionTCP.h"
#include "printer/PrinterConnectionUSB.h"

// The chooser fills info while the switch condition is evaluated, so the endpoint is already in
// place when either constructor takes it; info is a local record.
std::unique_ptr<PrinterConnection> CreatePrinterConnection(ConnectionChoice& chooser)
{
    PrinterConnectInfo info;
    switch (chooser.GetConnectionType(&info)) {
    case kConnectionTCP: return std::make_unique<PrinterConnectionTCP>(info);
    case kConnectionUSB: return std::make_unique<PrinterConnectionUSB>(info);
    default: return nullptr;
    }
}
