#include "printer/PrinterConnectionTCP.h"

// Discovery is not wired in yet: no printer is ever found and no discovery
// endpoint is ever made.

void UdpSocketDeleter::operator()(UdpSocket*) const {}

int32_t PrinterConnectionTCP::GetPrinterCount()
{
    clearPrinterList();
    return 0;
}

QString PrinterConnectionTCP::CopyPrinterName(uint32_t index)
{
    if (index >= mPrinterList.size())
        return {};
    return QString::fromUtf8(mPrinterList[index]->name);
}

int32_t PrinterConnectionTCP::GetPrinterConnectInfo(uint32_t index, PrinterConnectInfo& info)
{
    if (index >= mPrinterList.size())
        return kPrinterIndexPastEnd;
    const auto& ip = mPrinterList[index]->ipAddress;
    info.address = QByteArray::number(ip[0]) + '.' + QByteArray::number(ip[1]) + '.' + QByteArray::number(ip[2]) +
                   '.' + QByteArray::number(ip[3]);
    return kPrinterOK;
}

void PrinterConnectionTCP::clearPrinterList() { mPrinterList.clear(); }
