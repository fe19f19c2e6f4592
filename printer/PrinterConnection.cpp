// SPDX-License-Identifier: GPL-3.0-or-later
// PrinterConnection: construction, the factories and naming. The session
// (the exchange) is printer/pjl/PJLSession.cpp; the probes, the catalogue
// and the files are PrinterConnection<Concern>.cpp under printer/ops/.

#include "printer/PrinterConnection.h"

#include "base/Bundle.h"
#include "printer/PrinterConnectionTCP.h"
#include "printer/PrinterConnectionUSB.h"
#include "printer/Progress.h"

// Only the address of info goes to the session; the full record stays in mConnectInfo. mFiles is
// bound to mSession by its initialiser in the class, so mSession must stay declared before it.
PrinterConnection::PrinterConnection(std::unique_ptr<PrinterTransport> transport, const PrinterConnectInfo& info)
    : mConnectInfo(info), mSession(std::move(transport), info.address)
{
}

PrinterConnection::~PrinterConnection() = default;

std::unique_ptr<PrinterConnection>
PrinterConnection::CreatePrinterConnection(ConnectionType type, const PrinterConnectInfo& info, PrinterStatus* failure)
{
    // Stands in when the caller passes no failure pointer, so the code below can set status
    // without a null test.
    PrinterStatus ignored = kPrinterOK;
    PrinterStatus& status = failure ? *failure : ignored;
    std::unique_ptr<PrinterConnection> connection = MakePrinterConnection(type, info);
    if (!connection) {
        status = kPrinterBadArgument;
        return nullptr;
    }
    status = connection->CheckAvailable();
    // The reason is already in status, and so in failure, when the unique_ptr destroys the
    // unreachable connection on return.
    if (status != kPrinterOK)
        return nullptr;
    return connection;
}

std::unique_ptr<PrinterConnection> PrinterConnection::MakePrinterConnection(ConnectionType type,
                                                                            const PrinterConnectInfo& info)
{
    switch (type) {
    case kConnectionTCP: return std::make_unique<PrinterConnectionTCP>(info);
    case kConnectionUSB: return std::make_unique<PrinterConnectionUSB>(info);
    default: return nullptr;
    }
}

PrinterStatus PrinterConnection::CheckAvailable()
{
    // Progress is reported here and not in PJLPrinterAvailable, so callers of the bare probe stay
    // silent.
    ProgressDialogStatus(QStringLiteral("ProgressConnecting"));
    return PJLPrinterAvailable();
}

std::unique_ptr<PrinterConnection> PrinterConnection::CreatePrinterConnectionForDiscovery(ConnectionType type)
{
    switch (type) {
    case kConnectionTCP: return std::make_unique<PrinterConnectionTCP>();
    case kConnectionUSB: return std::make_unique<PrinterConnectionUSB>();
    default: return nullptr;
    }
}

const PrinterConnectInfo* PrinterConnection::GetConnectionInfo() const { return &mConnectInfo; }

PrinterStatus PrinterConnection::Connect()
{
    ProgressDialogStatus(QStringLiteral("ProgressConnecting"));
    // Open nests, so a Connect inside another one only deepens the count, and each success needs
    // its own Disconnect.
    return Open();
}

PrinterStatus PrinterConnection::Disconnect() { return Close(); }

QString PrinterConnection::CopyPrinterName()
{
    // The status is dropped on purpose of the test below: mModelName is null until an ID answer
    // has been read, and that alone decides. An empty name that is not null still goes through the
    // format.
    PJLPrinterModelName();
    if (mModelName.isNull())
        return QStringLiteral("<Unknown name>");
    // One multi-argument arg(), so a "%1" in a printer's model name stays text.
    return Bundle::Main()
        .CopyLocalizedString(QStringLiteral("PrinterNameFormat"))
        .arg(mModelName, CopyTransportName(), CopyAdditionalNameInfo());
}

QString PrinterConnection::CopyPrinterName(uint32_t index) { return QStringLiteral("Printer #%1").arg(index); }

int32_t PrinterConnection::GetPrinterCount() { return 0; }

// GetPrinterCount is virtual, so a subclass that overrides only that has its whole enumeration run
// inside this call. The count is stored because ContinuePrinterSearch must not wait, and asking
// again could start another search.
PrinterSearchState PrinterConnection::BeginPrinterSearch()
{
    mSearchCount = GetPrinterCount();
    return {mSearchCount, true};
}

PrinterSearchState PrinterConnection::ContinuePrinterSearch() { return {mSearchCount, true}; }

// With a count of 0 every index is past the end, so info is left untouched.
PrinterStatus PrinterConnection::GetPrinterConnectInfo(uint32_t, PrinterConnectInfo&) { return kPrinterIndexPastEnd; }
