#include "PrinterOptions.h"

#include "CommandText.h"

#include "Command.h"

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
            PrintError(QStringLiteral("tesselctl %1: %2 needs an address\n").arg(command, option));
            return false;
        }
        target.type = option == QLatin1String("--usb") ? kConnectionUSB : kConnectionTCP;
        target.info.address = arguments[i + 1].trimmed().toUtf8();
        arguments.remove(i, 2);
        ++found;
    }
    if (found != 1) {
        PrintError(found == 0
                       ? QStringLiteral("tesselctl %1: name the printer with -p HOST or --usb ADDRESS\n").arg(command)
                       : QStringLiteral("tesselctl %1: name one printer only\n").arg(command));
        return false;
    }
    if (target.info.address.isEmpty()) {
        PrintAlert("InvalidAddress", "InvalidAddressDesc");
        return false;
    }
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
    if (const int32_t status = connection->Connect(); status != kPrinterOK) {
        ProtocolLog::Failure(target.info.address, QByteArrayLiteral("connect"), status);
        connection.reset();
    } else if (!connection->PrinterAvailable()) {
        connection->Disconnect();
        connection.reset();
    }
    ProgressDialogReset();
    if (!connection)
        PrintAlert("PrinterUnavailable", "PrinterUnavailableDesc");
    return connection;
}

bool TakeJsonOption(const QString& command, const QStringList& arguments, bool& json)
{
    for (const QString& argument : arguments) {
        if (argument != QLatin1String("--json")) {
            PrintError(QStringLiteral("tesselctl %1: unexpected argument \"%2\"\n").arg(command, PlainText(argument)));
            return false;
        }
        json = true;
    }
    return true;
}

bool TakeTargetAndJson(const QString& command, const QStringList& given, PrinterTarget& target, bool& json)
{
    QStringList arguments = given;
    return TakePrinterTarget(command, arguments, target) && TakeJsonOption(command, arguments, json);
}

bool CheckPrinterTakesProfiles(PrinterConnection& connection)
{
    // The answers tell "no" (1) from "no answer" (negative).
    const int32_t profiles = connection.PJLPrinterSupportsProfiles();
    const int32_t fileSystem = profiles == 0 ? connection.PJLPrinterHasFileSystem() : 0;
    ProgressDialogReset();
    if (profiles < 0 || fileSystem < 0) {
        PrintAlert("PrinterUnavailable", "PrinterUnavailableDesc");
        return false;
    }
    if (profiles != 0) {
        PrintAlert("NoProfiles", "NoProfilesDesc");
        return false;
    }
    if (fileSystem != 0) {
        PrintAlert("NoFileSystem", "NoFileSystemDesc");
        return false;
    }
    return true;
}

std::shared_ptr<ProfileList> CheckedCatalogue(PrinterConnection& connection)
{
    if (!CheckPrinterTakesProfiles(connection))
        return nullptr;
    std::shared_ptr<ProfileList> list = connection.GetProfileList();
    if (!list)
        PrintAlert("PrinterUnavailable", "PrinterUnavailableDesc");
    return list;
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
        PrintError(QStringLiteral("tesselctl %1: the profile number must be 1 to %2, not \"%3\"\n")
                       .arg(command)
                       .arg(maximum)
                       .arg(PlainText(text)));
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
