// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrinterOptions.h"

#include "CommandText.h"

#include "Command.h"
#include "JsonOutput.h"
#include "WorkflowExit.h"

#include "base/Bundle.h"
#include "base/TesselInfo.h"
#include "printer/PrinterConnectionTCP.h"
#include "printer/PrinterConnectionUSB.h"
#include "printer/Progress.h"
#include "printer/pjl/ProtocolLog.h"
#include "profile/ProfileList.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

// Turns the options of a printer command into a target, a timeout, a profile number or a kind, and
// opens the link the command works on. TargetOf fills the PrinterTarget that ConnectPrinter takes;
// the connection that comes back then goes to CheckPrinterTakesProfiles or CheckedCatalogue.
// ReportAlert and ReportFailure print a failure and note it for JSON in one step, clearing the
// progress line first. TerminalProgress installs the reporter that draws that line, so it has to
// live as long as the exchanges it shows.
bool TargetOf(const CommandArguments& arguments, PrinterTarget& target)
{
    const bool usb = arguments.IsSet(QStringLiteral("usb"));
    target.type = usb ? kConnectionUSB : kConnectionTCP;
    target.info.address = arguments.Value(usb ? QStringLiteral("usb") : QStringLiteral("p")).trimmed().toUtf8();
    if (target.info.address.isEmpty()) {
        ReportAlert(kExitBadArguments, QStringLiteral("invalid-address"), "InvalidAddress", "InvalidAddressDesc");
        return false;
    }
    SetJsonField(QStringLiteral("printer"), QString::fromUtf8(target.info.address));
    return true;
}

// Fractions of a second are accepted. The product is cut to whole ticks and raised to at least
// one, so a tiny value does not turn into a timeout of zero ticks.
bool SetPrinterTimeout(const QString& seconds)
{
    bool ok = false;
    const double value = seconds.toDouble(&ok);
    // Written as !(value > 0) so that a NaN, which compares false with everything, is refused too;
    // 86400 itself still passes.
    if (!ok || !(value > 0) || value > 24 * 3600)
        return false;
    // Every link of the run takes it, on each thread of a many-printer run.
    PrinterConnection::SetDefaultTimeoutTicks(std::max(1u, uint32_t(value * kTicksPerSecond)));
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
    // Holds the result of either step, good or bad, in spite of its name: done() on it means the
    // printer is ready.
    WorkflowResult failed;
    if (const PrinterStatus status = connection->Connect(); status != kPrinterOK) {
        ProtocolLog::Failure(target.info.address, QByteArrayLiteral("connect"), status);
        failed = {WorkflowOutcome::kPrinterUnavailable, status};
    } else {
        // The probe's link stays open on success, for the caller. On a bad answer it is closed
        // here, since the caller gets null and has nothing to disconnect.
        failed = CheckReadiness(*connection, kAskAvailable).result;
        if (!failed.done())
            connection->Disconnect();
    }
    // Clears the progress line on both paths, before the command's own output or the report of the
    // failure.
    ProgressDialogReset();
    if (failed.done())
        return connection;
    ReportOutcome(failed, target.info.address);
    return nullptr;
}

bool CheckPrinterTakesProfiles(PrinterConnection& connection, ReadinessQuestions also)
{
    const Readiness ready = CheckReadiness(connection, kAskTakesProfiles | also);
    ProgressDialogReset();
    // Called for a ready printer as well; the return value, not the report, tells the caller
    // whether to go on.
    ReportOutcome(ready.result);
    return ready.ready();
}

std::shared_ptr<ProfileList> CheckedCatalogue(PrinterConnection& connection)
{
    if (!CheckPrinterTakesProfiles(connection))
        return nullptr;
    // The link can still fail after a passed check. That null has had no alert yet, unlike the one
    // above, so it is reported here.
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
    // The user sees title and description on two lines, while the noted message joins them with a
    // space.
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
    // Text such as "abc", "-1" or a number beyond 32 bits fails in toUInt; "0" parses but falls
    // below 1. On failure out keeps its old value.
    if (!ok || value < 1 || value > maximum) {
        UsageError(command, Text("CtlBadNumber").arg(maximum).arg(PlainText(text)));
        return false;
    }
    out = value;
    return true;
}

bool ParseKind(const QString& command, const QString& text, ZanType& out)
{
    const std::optional<ZanType> kind = KindFromWord(text);
    if (!kind) {
        UsageError(command, Text("CtlUnknownKind").arg(PlainText(text)));
        return false;
    }
    out = *kind;
    return true;
}

// One line on the terminal, rewritten as the operation changes. Busy comes on
// every poll and draws nothing: the line already says what is awaited.
class TerminalProgress::Sink final : public ProgressSink {
public:
    void Status(const QString& key) override
    {
        // Kept as a member so that Draw can write it; the key is looked up in the user's language
        // once per change.
        mText = Bundle::Main().CopyLocalizedString(key);
        Draw();
    }
    void Busy() override {}
    void Reset() override
    {
        // Goes back to the start of the line and erases it. Guarded by mShown, so a second Reset,
        // or one before anything was drawn, writes nothing.
        if (mShown)
            std::fputs("\r\033[K", stderr);
        mShown = false;
    }
    ~Sink() override { Reset(); }

private:
    void Draw()
    {
        // No line end is written: the cursor stays on the line, and the next Draw or Reset can
        // overwrite it.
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
    // The destructor body runs before mSink is destroyed, so the reporter is uninstalled while the
    // object still exists. Without a sink of its own it leaves the installed one alone.
    if (mSink)
        SetProgressSink(nullptr);
}
