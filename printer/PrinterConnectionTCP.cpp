#include "printer/PrinterConnectionTCP.h"

// FIXME: first cut: the transport follows.

PrinterConnectionTCP::PrinterConnectionTCP(const PrinterConnectInfo& info, uint16_t port)
    : PrinterConnection(info), mAddressString(QString::fromUtf8(info.address)), mPort(port)
{
}

PrinterConnectionTCP::PrinterConnectionTCP() = default;

PrinterConnectionTCP::~PrinterConnectionTCP() { clearPrinterList(); }

ConnectionType PrinterConnectionTCP::GetConnectionType() const { return kConnectionTCP; }
int32_t PrinterConnectionTCP::Open() { return kPrinterNotConnected; }
int32_t PrinterConnectionTCP::Close() { return kPrinterOK; }
int32_t PrinterConnectionTCP::Read(char*, uint32_t) { return kPrinterNotConnected; }
int32_t PrinterConnectionTCP::ReadThrough(char*, uint32_t, char) { return kPrinterNotConnected; }
int32_t PrinterConnectionTCP::Write(const char*, uint32_t) { return kPrinterNotConnected; }
QString PrinterConnectionTCP::CopyTransportName() { return QStringLiteral("TCP"); }
QString PrinterConnectionTCP::CopyAdditionalNameInfo() { return QStringLiteral("(%1)").arg(mAddressString); }
int32_t PrinterConnectionTCP::doLookup(const QByteArray&, uint32_t&) { return kPrinterLookupFailed; }
int32_t PrinterConnectionTCP::OpenByIP(uint32_t) { return kPrinterNotConnected; }
int32_t PrinterConnectionTCP::WaitFor(short) { return kPrinterNotConnected; }
int32_t PrinterConnectionTCP::FillReceiveBuffer() { return kPrinterNotConnected; }
