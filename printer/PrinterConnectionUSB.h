// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printer/PrinterConnection.h"
#include "printer/transport/USBTransport.h"

#include <memory>

// A printer connection over the USB plug-in (USBTransport), and the
// enumeration of the printers the plug-in finds.
class PrinterConnectionUSB : public PrinterConnection {
public:
    PrinterConnectionUSB();
    explicit PrinterConnectionUSB(const PrinterConnectInfo& info);
    // Through a plug-in of the caller's, which must outlive the connection.
    PrinterConnectionUSB(const PrinterConnectInfo& info, USBCommPlugin& plugin);
    // Over a transport of the caller's making on plugin (a test's).
    PrinterConnectionUSB(std::unique_ptr<USBTransport> transport, const PrinterConnectInfo& info,
                         USBCommPlugin& plugin);
    ~PrinterConnectionUSB() override;

    using PrinterConnection::CopyPrinterName;
    // Scans again on every call; 0 when the plug-in is unusable or the scan
    // failed.
    int32_t GetPrinterCount() override;
    // The plug-in's UTF-8 name; null when there is none.
    QString CopyPrinterName(uint32_t index) override;
    // kPrinterIndexPastEnd, record unchanged, when the plug-in has no address
    // for that index; Load's status when the plug-in is unusable.
    PrinterStatus GetPrinterConnectInfo(uint32_t index, PrinterConnectInfo& info) override;

    // The plug-in's handle of the open device; 0 when none is open.
    int32_t GetDeviceHandle() const { return mUSB.GetDeviceHandle(); }

private:
    USBTransport& mUSB;
    USBCommPlugin& mPlugin;
};
