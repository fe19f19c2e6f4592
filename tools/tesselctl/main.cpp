// tesselctl: the command-line face of Tessel, for scripts and for many printers.

#include "Command.h"
#include "JsonOutput.h"
#include "ManyPrinters.h"

#include "printer/pjl/ProtocolLog.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <cstdio>
#include <map>
#include <string>

namespace {

struct Entry {
    const char* synopsis;
    CommandFunction function;
};

std::map<std::string, Entry>& Commands()
{
    static std::map<std::string, Entry> sCommands;
    return sCommands;
}

// Options that take a value and may stand before the command word.
bool TakesValue(const QString& option)
{
    return option == QLatin1String("-p") || option == QLatin1String("--usb") || option == QLatin1String("--to")
        || option == QLatin1String("--printers") || option == QLatin1String("--jobs")
        || option == QLatin1String("--trace");
}

// --trace FILE: the protocol log of the run, a line at a time, so that what
// went out before a hang or a crash is in the file.
class TraceFile final : public ProtocolLogSink {
public:
    bool Open(const QString& path)
    {
        mFile.setFileName(path);
        return mFile.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    void LogLine(const QString& line) override
    {
        mFile.write(line.toUtf8() + '\n');
        mFile.flush();
    }

private:
    QFile mFile;
};

void PrintUsage()
{
    QString text = QStringLiteral("usage: tesselctl [--trace FILE] COMMAND [OPTIONS]\n\ncommands:\n");
    for (const auto& [name, entry] : Commands())
        text += QStringLiteral("  %1\n").arg(QString::fromUtf8(entry.synopsis));
    QStringList many;
    for (const auto& [name, entry] : Commands()) {
        if (RunsOnManyPrinters(QString::fromStdString(name)))
            many.append(QString::fromStdString(name));
    }
    text += QStringLiteral("\n%1 also run on many printers at once:\n"
                           "  -p HOST given more than once, or --printers FILE (one host a line),\n"
                           "  [--jobs N] (at most N links at a time, default %2), [--json]\n")
                .arg(many.join(QStringLiteral(", ")))
                .arg(kDefaultJobs);
    PrintError(text);
}

} // namespace

CommandRegistration::CommandRegistration(const char* name, const char* synopsis, CommandFunction function)
{
    Commands()[name] = Entry {synopsis, function};
}

namespace {
thread_local CapturedOutput* tCapturedOutput = nullptr;
} // namespace

void CaptureThreadOutput(CapturedOutput* output) { tCapturedOutput = output; }

bool ThreadOutputCaptured() { return tCapturedOutput != nullptr; }

namespace {

// The place of a status in the order of gravity, lowest first.
int Gravity(int status)
{
    switch (status) {
    case kExitDone: return 0;
    case kExitNumberUsed: return 1;
    case kExitNotStored: return 2;
    case kExitNotAcceptable: return 3;
    case kExitBadArguments: return 4;
    case kExitPrinterUnavailable: return 5;
    case kExitPrinterRefused: return 6;
    default: return 7; // unknown: never hidden behind a known one
    }
}

} // namespace

bool GraverStatus(int a, int b) { return Gravity(a) > Gravity(b); }

void PrintOut(const QString& text)
{
    if (tCapturedOutput)
        tCapturedOutput->out += text;
    else
        std::fputs(text.toUtf8().constData(), stdout);
}

void PrintError(const QString& text)
{
    if (tCapturedOutput)
        tCapturedOutput->err += text;
    else
        std::fputs(text.toUtf8().constData(), stderr);
}

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tesselctl"));

    QStringList arguments = application.arguments().mid(1);
    // The trace option may stand anywhere before a "--".
    TraceFile trace;
    for (int i = 0; i < arguments.size() && arguments[i] != QLatin1String("--"); ++i) {
        if (arguments[i] != QLatin1String("--trace"))
            continue;
        if (i + 1 >= arguments.size() || !trace.Open(arguments[i + 1])) {
            PrintError(QStringLiteral("tesselctl: --trace needs a file that can be written\n"));
            return kExitBadArguments;
        }
        arguments.remove(i, 2);
        SetProtocolLogSink(&trace);
        break;
    }
    struct SinkReset {
        ~SinkReset() { SetProtocolLogSink(nullptr); }
    } sinkReset;
    int commandIndex = -1;
    for (int i = 0; i < arguments.size(); ++i) {
        if (TakesValue(arguments[i])) {
            ++i;
            continue;
        }
        if (!arguments[i].startsWith(QLatin1Char('-'))) {
            commandIndex = i;
            break;
        }
    }
    if (commandIndex < 0) {
        PrintUsage();
        return arguments.contains(QStringLiteral("--help")) ? kExitDone : kExitBadArguments;
    }

    const auto found = Commands().find(arguments[commandIndex].toStdString());
    if (found == Commands().end()) {
        PrintError(QStringLiteral("tesselctl: unknown command \"%1\"\n").arg(arguments[commandIndex]));
        PrintUsage();
        return kExitBadArguments;
    }
    arguments.removeAt(commandIndex);
    // --json asks for the run's one document, whatever the command.
    for (qsizetype i = 0; i < arguments.size() && arguments[i] != QLatin1String("--");) {
        if (arguments[i] == QLatin1String("--json")) {
            SetJsonOutput(true);
            arguments.removeAt(i);
        } else {
            ++i;
        }
    }
    if (NamesManyPrinters(arguments))
        return RunOnManyPrinters(QString::fromStdString(found->first), found->second.function, arguments);
    const int status = found->second.function(arguments);
    if (JsonOutput())
        PrintOut(QString::fromUtf8(JsonDocumentText(TakeRunObject(status))));
    return status;
}
