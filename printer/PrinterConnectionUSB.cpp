// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/PrinterConnectionUSB.h"

// --- The connection ---

PrinterConnectionUSB::PrinterConnectionUSB() : PrinterConnectionUSB(PrinterConnectInfo()) {}

PrinterConnectionUSB::PrinterConnectionUSB(const PrinterConnectInfo& info)
    : PrinterConnectionUSB(info, USBCommPlugin::Main())
{
}

// The same plug-in serves the transport and the enumeration, so both must use this one reference.
PrinterConnectionUSB::PrinterConnectionUSB(const PrinterConnectInfo& info, USBCommPlugin& plugin)
    : PrinterConnectionUSB(std::make_unique<USBTransport>(info, plugin), info, plugin)
{
}

// The other constructors end here. The base is initialised first and takes the transport, leaving
// the parameter null, so mUSB has to be bound through Transport().
PrinterConnectionUSB::PrinterConnectionUSB(std::unique_ptr<USBTransport> transport, const PrinterConnectInfo& info,
                                           USBCommPlugin& plugin)
    : PrinterConnection(std::move(transport), info), mUSB(static_cast<USBTransport&>(Transport())), mPlugin(plugin)
{
}

PrinterConnectionUSB::~PrinterConnectionUSB() = default;

int32_t PrinterConnectionUSB::GetPrinterCount()
{
    // Load has to succeed before a plug-in function is called; the other enumeration methods keep
    // the same order.
    if (mPlugin.Load() != kPrinterOK)
        return 0;
    const int32_t count = mPlugin.ScanProc();
    // A negative scan status becomes 0, so callers can use the result as a loop bound.
    return count < 0 ? 0 : count;
}

QString PrinterConnectionUSB::CopyPrinterName(uint32_t index)
{
    if (mPlugin.Load() != kPrinterOK)
        return QString();
    const char* name = mPlugin.GetNameProc(index);
    if (!name)
        return QString();
    return QString::fromUtf8(name);
}

PrinterStatus PrinterConnectionUSB::GetPrinterConnectInfo(uint32_t index, PrinterConnectInfo& info)
{
    if (const PrinterStatus status = mPlugin.Load(); status != kPrinterOK)
        return status;
    const char* address = mPlugin.GetAddressProc(index);
    if (!address)
        return kPrinterIndexPastEnd;
    // QByteArray copies the bytes, so the record does not depend on how long the plug-in keeps its
    // string.
    info.address = QByteArray(address);
    return kPrinterOK;
}
