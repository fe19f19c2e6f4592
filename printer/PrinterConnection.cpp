// PrinterConnection: construction, the factories, naming, and the nesting
// of Open and Close that every transport shares. The other jobs of the
// class live in PrinterConnection<Concern>.cpp beside this file.

#include "printer/PrinterConnection.h"

#include "base/Bundle.h"
#include "printer/Progress.h"
#include "printer/transport/PrinterConnectionTCP.h"
#include "printer/transport/PrinterConnectionUSB.h"

#include <algorithm>

namespace {

std::atomic<uint32_t> gDefaultTimeoutTicks {PrinterConnection::kDeathTicks};

uint32_t ClampTimeout(uint32_t ticks) { return std::clamp<uint32_t>(ticks, 1, PrinterConnection::kMaxTimeoutTicks); }

} // namespace

PrinterConnection::PrinterConnection(const PrinterConnectInfo& info) : mConnectInfo(info) {}

PrinterConnection::~PrinterConnection() = default;

std::unique_ptr<PrinterConnection>
PrinterConnection::CreatePrinterConnection(ConnectionType type, const PrinterConnectInfo& info, PrinterStatus* failure)
{
    PrinterStatus ignored = kPrinterOK;
    PrinterStatus& status = failure ? *failure : ignored;
    std::unique_ptr<PrinterConnection> connection;
    switch (type) {
    case kConnectionTCP: connection = std::make_unique<PrinterConnectionTCP>(info); break;
    case kConnectionUSB: connection = std::make_unique<PrinterConnectionUSB>(info); break;
    default: status = kPrinterBadArgument; return nullptr;
    }
    // PrinterAvailable, keeping the status: a name that does not resolve and
    // a refused connection are told apart from a silent printer.
    ProgressDialogStatus(QStringLiteral("ProgressConnecting"));
    status = connection->PJLPrinterAvailable();
    if (status != kPrinterOK)
        return nullptr;
    return connection;
}

std::unique_ptr<PrinterConnection> PrinterConnection::CreatePrinterConnectionForDiscovery(ConnectionType type)
{
    switch (type) {
    case kConnectionTCP: return std::make_unique<PrinterConnectionTCP>();
    case kConnectionUSB: return std::make_unique<PrinterConnectionUSB>();
    default: return nullptr;
    }
}

ConnectionType PrinterConnection::GetConnectionType() const { return kConnectionUSB; }

const PrinterConnectInfo* PrinterConnection::GetConnectionInfo() const { return &mConnectInfo; }

PrinterStatus PrinterConnection::Connect()
{
    ProgressDialogStatus(QStringLiteral("ProgressConnecting"));
    return Open();
}

PrinterStatus PrinterConnection::Disconnect() { return Close(); }

QString PrinterConnection::CopyPrinterName()
{
    PJLPrinterModelName();
    if (mModelName.isNull())
        return QStringLiteral("<Unknown name>");
    // One multi-argument arg(), so a "%1" in a printer's model name stays text.
    return Bundle::Main()
        .CopyLocalizedString(QStringLiteral("PrinterNameFormat"))
        .arg(mModelName, CopyTransportName(), CopyAdditionalNameInfo());
}

QString PrinterConnection::CopyPrinterName(uint32_t index) { return QStringLiteral("Printer #%1").arg(index); }

QString PrinterConnection::CopyAdditionalNameInfo() { return QStringLiteral(""); }

// --- Transport (the levels are counted here for every transport) ---------------

void PrinterConnection::SetTimeoutTicks(uint32_t ticks) { mTimeoutTicks = ClampTimeout(ticks); }

void PrinterConnection::SetDefaultTimeoutTicks(uint32_t ticks)
{
    gDefaultTimeoutTicks.store(ClampTimeout(ticks), std::memory_order_relaxed);
}

uint32_t PrinterConnection::GetDefaultTimeoutTicks() { return gDefaultTimeoutTicks.load(std::memory_order_relaxed); }

PrinterStatus PrinterConnection::Open()
{
    if (IsCancelled()) {
        DropLink();
        return kPrinterCancelled;
    }
    if (!mLinkUp) {
        const PrinterStatus status = OpenLink();
        if (status != kPrinterOK)
            return status;
        mLinkUp = true;
    }
    ++mOpenCount;
    return kPrinterOK;
}

PrinterStatus PrinterConnection::Close()
{
    if (mOpenCount <= 0) {
        mOpenCount = 0;
        return kPrinterOK;
    }
    if (--mOpenCount > 0)
        return kPrinterOK;
    // The sequence a cancel stopped is over; the next one may run.
    ResetCancel();
    if (!mLinkUp)
        return kPrinterOK;
    mLinkUp = false;
    return CloseLink();
}

void PrinterConnection::DropLink()
{
    if (!mLinkUp)
        return;
    mLinkUp = false;
    CloseLink();
}

PrinterStatus PrinterConnection::OpenLink() { return kPrinterOK; }

PrinterStatus PrinterConnection::CloseLink() { return kPrinterOK; }

void PrinterConnection::DiscardWaiting() {}

int32_t PrinterConnection::Read(char*, uint32_t) { return 0; }

int32_t PrinterConnection::ReadThrough(char* buffer, uint32_t maximum, char)
{
    return maximum == 0 ? 0 : Read(buffer, 1);
}

int32_t PrinterConnection::Write(const char*, uint32_t) { return 0; }
