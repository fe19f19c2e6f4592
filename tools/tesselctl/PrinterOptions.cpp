#include "PrinterOptions.h"

#include "CommandText.h"

#include "Command.h"
#include "JsonOutput.h"
#include "WorkflowExit.h"

#include "base/Bundle.h"
#include "base/TesselInfo.h"
#include "printer/Progress.h"
#include "printer/pjl/ProtocolLog.h"
#include "printer/transport/PrinterConnectionTCP.h"
#include "printer/transport/PrinterConnectionUSB.h"
#include "profile/ProfileList.h"

#include <cstdio>
#include <unistd.h>

bool TakePrinterTarget(const QString& command, QStringList& arguments, PrinterTarget& target)
{
    int found = 0;
    for (int i = 0; i < arguments.size();) {
        const QString& option = arguments[i];
        if (option != QLatin1String("-p") && option != QLatin1String("--usb")) {
            ++i;
            continue;
        }
        if (i + 1 >= arguments.size()) {
            ReportFailure(command, kExitBadArguments, QStringLiteral("bad-arguments"),
                          QStringLiteral("%1 needs an address").arg(option));
            return false;
        }
        target.type = option == QLatin1String("--usb") ? kConnectionUSB : kConnectionTCP;
        target.info.address = arguments[i + 1].trimmed().toUtf8();
        arguments.remove(i, 2);
        ++found;
    }
    if (found != 1) {
        ReportFailure(command, kExitBadArguments, QStringLiteral("bad-arguments"),
                      found == 0 ? QStringLiteral("name the printer with -p HOST or --usb ADDRESS")
                                 : QStringLiteral("name one printer only"));
        return false;
    }
    if (target.info.address.isEmpty()) {
        ReportAlert(kExitBadArguments, QStringLiteral("invalid-address"), "InvalidAddress", "InvalidAddressDesc");
        return false;
    }
    SetJsonField(QStringLiteral("printer"), QString::fromUtf8(target.info.address));
    return true;
}

std::unique_ptr<PrinterConnection> ConnectPrinter(const PrinterTarget& target)
{
    // The factory would ask its echo on a link of its own; this one goes
    // out on the link the command then holds.
    std::unique_ptr<PrinterConnection> connection;
    if (target.type == kConnectionUSB)
        connection = std::make_unique<PrinterConnectionUSB>(target.info);
    else
        connection = std::make_unique<PrinterConnectionTCP>(target.info);
    WorkflowResult failed;
    if (const PrinterStatus status = connection->Connect(); status != kPrinterOK) {
        ProtocolLog::Failure(target.info.address, QByteArrayLiteral("connect"), status);
        failed = {WorkflowOutcome::kPrinterUnavailable, status};
    } else {
        failed = CheckReadiness(*connection, kAskAvailable).result;
        if (!failed.done())
            connection->Disconnect();
    }
    ProgressDialogReset();
    if (failed.done())
        return connection;
    ReportOutcome(failed, target.info.address);
    return nullptr;
}

bool TakeTargetAndNothing(const QString& command, const QStringList& given, PrinterTarget& target)
{
    QStringList arguments = given;
    if (!TakePrinterTarget(command, arguments, target))
        return false;
    if (arguments.isEmpty())
        return true;
    ReportFailure(command, kExitBadArguments, QStringLiteral("bad-arguments"),
                  QStringLiteral("unexpected argument \"%1\"").arg(PlainText(arguments.first())));
    return false;
}

bool CheckPrinterTakesProfiles(PrinterConnection& connection, ReadinessQuestions also)
{
    const Readiness ready = CheckReadiness(connection, kAskTakesProfiles | also);
    ProgressDialogReset();
    ReportOutcome(ready.result);
    return ready.ready();
}

std::shared_ptr<ProfileList> CheckedCatalogue(PrinterConnection& connection)
{
    if (!CheckPrinterTakesProfiles(connection))
        return nullptr;
    std::shared_ptr<ProfileList> list = connection.GetProfileList();
    if (!list)
        ReportUnavailable();
    return list;
}

void ReportUnavailable()
{
    ReportAlert(kExitPrinterUnavailable, QStringLiteral("printer-unavailable"), "PrinterUnavailable",
                "PrinterUnavailableDesc");
}

void ReportAlert(int status, const QString& code, const char* titleKey, const char* descriptionKey)
{
    PrintAlert(titleKey, descriptionKey);
    NoteOutcome(status, code, AlertMessage(titleKey, descriptionKey));
}

QString AlertMessage(const char* titleKey, const char* descriptionKey)
{
    const Bundle& bundle = Bundle::Main();
    return bundle.CopyLocalizedString(QString::fromLatin1(titleKey)) + QLatin1Char(' ')
        + bundle.CopyLocalizedString(QString::fromLatin1(descriptionKey));
}

int ReportFailure(const QString& command, int status, const QString& code, const QString& message)
{
    ProgressDialogReset();
    PrintError(QStringLiteral("tesselctl %1: %2\n").arg(command, message));
    NoteOutcome(status, code, message);
    return status;
}

void PrintAlert(const char* titleKey, const char* descriptionKey)
{
    ProgressDialogReset(); // the alert must not land on the progress line
    const Bundle& bundle = Bundle::Main();
    PrintError(bundle.CopyLocalizedString(QString::fromLatin1(titleKey)) + QLatin1Char('\n')
               + bundle.CopyLocalizedString(QString::fromLatin1(descriptionKey)) + QLatin1Char('\n'));
}

bool ParseProfileID(const QString& command, const QString& text, uint32_t& out)
{
    const uint32_t maximum = TesselInfo::GetProfileIDMax();
    bool ok = false;
    const uint value = text.toUInt(&ok);
    if (!ok || value < 1 || value > maximum) {
        ReportFailure(
            command, kExitBadArguments, QStringLiteral("bad-arguments"),
            QStringLiteral("the profile number must be 1 to %1, not \"%2\"").arg(maximum).arg(PlainText(text)));
        return false;
    }
    out = value;
    return true;
}

// One line on the terminal, rewritten as the operation changes. Busy comes on
// every poll and draws nothing: the line already says what is awaited.
class TerminalProgress::Sink final : public ProgressSink {
public:
    void Status(const QString& key) override
    {
        mText = Bundle::Main().CopyLocalizedString(key);
        Draw();
    }
    void Busy() override {}
    void Reset() override
    {
        if (mShown)
            std::fputs("\r\033[K", stderr);
        mShown = false;
    }
    ~Sink() override { Reset(); }

private:
    void Draw()
    {
        std::fprintf(stderr, "\r\033[K%s", mText.toUtf8().constData());
        std::fflush(stderr);
        mShown = true;
    }
    QString mText;
    bool mShown = false;
};

TerminalProgress::TerminalProgress()
{
    // A run on many printers draws one line of its own; a line per thread
    // would overwrite each other.
    if (isatty(STDERR_FILENO) && !ThreadOutputCaptured()) {
        mSink = std::make_unique<Sink>();
        SetProgressSink(mSink.get());
    }
}

TerminalProgress::~TerminalProgress()
{
    if (mSink)
        SetProgressSink(nullptr);
}
