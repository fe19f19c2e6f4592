#include "printer/PrinterConnection.h"

#include "printer/PrinterConnectionTCP.h"

// FIXME: first cut: the exchange and the probes follow.

PrinterConnection::PrinterConnection(const PrinterConnectInfo& info) : mConnectInfo(info) {}
PrinterConnection::~PrinterConnection() = default;

std::unique_ptr<PrinterConnection> PrinterConnection::CreatePrinterConnection(ConnectionType type,
                                                                              const PrinterConnectInfo& info)
{
    std::unique_ptr<PrinterConnection> connection;
    switch (type) {
    case kConnectionTCP:
        connection = std::make_unique<PrinterConnectionTCP>(info);
        break;
    case kConnectionUSB:
        // The USB transport is wired in here.
        return nullptr;
    default:
        return nullptr;
    }
    if (!connection->PrinterAvailable())
        return nullptr;
    return connection;
}

std::unique_ptr<PrinterConnection> PrinterConnection::CreatePrinterConnectionForDiscovery(ConnectionType type)
{
    switch (type) {
    case kConnectionTCP:
        return std::make_unique<PrinterConnectionTCP>();
    case kConnectionUSB:
        // The USB transport is wired in here.
        return nullptr;
    default:
        return nullptr;
    }
}

ConnectionType PrinterConnection::GetConnectionType() const { return kConnectionUSB; }
const PrinterConnectInfo* PrinterConnection::GetConnectionInfo() const { return &mConnectInfo; }
int32_t PrinterConnection::Connect() { return Open(); }
int32_t PrinterConnection::Disconnect() { return Close(); }
QString PrinterConnection::CopyPrinterName() { return QStringLiteral("<Unknown name>"); }
uint64_t PrinterConnection::GetAvailableSpace() { return 0; }
std::shared_ptr<ProfileList> PrinterConnection::GetProfileList() { return nullptr; }
bool PrinterConnection::PrinterAvailable() { return false; }
bool PrinterConnection::FileSystemExists() { return false; }
bool PrinterConnection::PrinterHandlesProfiles() { return false; }
bool PrinterConnection::PrinterSupportICCProfiles() { return false; }
uint32_t PrinterConnection::GetSupportProfileVersionMin() const { return mVersionMin; }
uint32_t PrinterConnection::GetSupportProfileVersionMax() const { return mVersionMax; }
void PrinterConnection::Refresh() {}
int32_t PrinterConnection::SendProfile(const QByteArray&, const QByteArray&) { return kPrinterNotConnected; }
int32_t PrinterConnection::SendInfo(const QByteArray&, const QString&) { return kPrinterNotConnected; }
int32_t PrinterConnection::CreateProfileDirectories() { return kPrinterNotConnected; }
int32_t PrinterConnection::DeleteProfile(ZanType, int32_t) { return kPrinterNotConnected; }
QString PrinterConnection::CopyPrinterName(uint32_t index) { return QStringLiteral("Printer #%1").arg(index); }
int32_t PrinterConnection::Open()
{
    ++mOpenCount;
    return kPrinterOK;
}
int32_t PrinterConnection::Close()
{
    --mOpenCount;
    return kPrinterOK;
}
int32_t PrinterConnection::Read(char*, uint32_t) { return 0; }
int32_t PrinterConnection::ReadThrough(char* buffer, uint32_t maximum, char) { return Read(buffer, 1); }
int32_t PrinterConnection::Write(const char*, uint32_t) { return 0; }
int32_t PrinterConnection::PJLDownload(const QByteArray&, const QByteArray&) { return kPrinterNotConnected; }
int32_t PrinterConnection::PJLDownload(const QByteArray&, const QString&) { return kPrinterNotConnected; }
int32_t PrinterConnection::PJLPrinterAvailable() { return kPrinterNotConnected; }
int32_t PrinterConnection::PJLPrinterHasFileSystem() { return kPrinterNotConnected; }
int32_t PrinterConnection::PJLPrinterSupportsProfiles() { return kPrinterNotConnected; }
int32_t PrinterConnection::PJLPrinterModelName() { return kPrinterNotConnected; }
int32_t PrinterConnection::PJLPrinterSupportICCProfile() { return kPrinterNotConnected; }
int32_t PrinterConnection::PJLGetDirectoryListing(const QByteArray&, QByteArray&) { return kPrinterNotConnected; }
int32_t PrinterConnection::PJLCreateDirectory(const QByteArray&) { return kPrinterNotConnected; }
int32_t PrinterConnection::PJLDeleteFile(const QByteArray&) { return kPrinterNotConnected; }
int32_t PrinterConnection::PJLDeleteFiles(const QByteArray&) { return kPrinterNotConnected; }
QString PrinterConnection::CopyAdditionalNameInfo() { return QString(""); }
int32_t PrinterConnection::DoPJLCommand(const QByteArray&, QByteArray*, PJLAnswer, PJLEcho) { return kPrinterNotConnected; }
int32_t PrinterConnection::GetPJLResponse(QByteArray& reply, PJLAnswer, const QByteArray&)
{
    reply.clear();
    return kPrinterNotConnected;
}
int32_t PrinterConnection::SendUEL() { return kPrinterNotConnected; }
ProfileIDUse PrinterConnection::IsProfileIDUsed(ZanType, int32_t) { return ProfileIDUse::kUnknown; }
UploadResult PrinterConnection::UploadProfile(const QByteArray&, const QByteArray&, const QByteArray&, const QString&)
{
    return {UploadResult::kProfile, kPrinterNotConnected};
}
void PrinterConnection::resetDeathTimer() {}
void PrinterConnection::cancelDeathTimer() {}
bool PrinterConnection::checkForDeath() { return true; }
int32_t PrinterConnection::AskCached(const QByteArray&, QByteArray&, PJLEcho) { return kPrinterNotConnected; }
