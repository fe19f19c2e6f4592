#include "ManyPrinters.h"

#include "CommandText.h"
#include "JsonOutput.h"
#include "PrinterOptions.h"

#include "base/Bundle.h"
#include "base/TesselInfo.h"
#include "profile/UserLocale.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A file of printers holds no more (one host a line).
constexpr qint64 kPrinterFileLimit = 1024 * 1024;
// Threads are cheap, links are not: far more is a typing error.
constexpr int kMostJobs = 1024;

const QStringList kManyPrinterCommands = {"info", "list", "add", "delete", "comment", "restore"};

struct PrinterRun {
    QString host;
    int status = kExitPrinterUnavailable;
    CapturedOutput output;
    QJsonObject json; // the run's object, with --json
};

QString StatusWord(int status)
{
    switch (status) {
    case kExitDone: return QStringLiteral("done");
    case kExitBadArguments: return QStringLiteral("bad arguments");
    case kExitPrinterUnavailable: return QStringLiteral("printer unavailable");
    case kExitNotAcceptable: return QStringLiteral("not acceptable");
    case kExitNumberUsed: return QStringLiteral("number used");
    case kExitPrinterRefused: return QStringLiteral("printer refused");
    case kExitNotStored: return QStringLiteral("not stored");
    default: return QStringLiteral("status %1").arg(status);
    }
}

QStringList Lines(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    lines.removeAll(QString());
    return lines;
}

struct Options {
    QStringList hosts;
    int jobs = kDefaultJobs;
    QStringList rest; // for the command itself
};

bool Fail(const QString& command, const QString& message)
{
    PrintError(QStringLiteral("tesselctl %1: %2\n").arg(command, message));
    return false;
}

bool ReadPrinterFile(const QString& command, const QString& path, QStringList& hosts)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return Fail(command, QStringLiteral("cannot read the printer list \"%1\"").arg(PlainText(path)));
    const QString text = QString::fromUtf8(file.read(kPrinterFileLimit));
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        // Blank lines and comments, as in any list a person keeps.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        hosts.append(line);
    }
    return true;
}

bool ParseOptions(const QString& command, const QStringList& arguments, Options& options)
{
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == QLatin1String("-p") || argument == QLatin1String("--printers")
            || argument == QLatin1String("--jobs")) {
            if (!hasValue)
                return Fail(command, QStringLiteral("%1 needs a value").arg(argument));
            const QString value = arguments[++i];
            if (argument == QLatin1String("-p")) {
                options.hosts.append(value.trimmed());
            } else if (argument == QLatin1String("--printers")) {
                if (!ReadPrinterFile(command, value, options.hosts))
                    return false;
            } else {
                bool ok = false;
                options.jobs = value.toInt(&ok);
                if (!ok || options.jobs < 1 || options.jobs > kMostJobs)
                    return Fail(command, QStringLiteral("--jobs takes a number from 1 to %1").arg(kMostJobs));
            }
        } else if (argument == QLatin1String("--usb")) {
            return Fail(command, QStringLiteral("many printers are named with -p HOST or --printers FILE, not --usb"));
        } else {
            options.rest.append(argument);
        }
    }
    // A printer named twice would get two links that race each other.
    QStringList unique;
    for (const QString& host : options.hosts) {
        if (host.isEmpty()) {
            PrintAlert("InvalidAddress", "InvalidAddressDesc");
            return false;
        }
        if (!unique.contains(host))
            unique.append(host);
    }
    options.hosts = unique;
    if (options.hosts.isEmpty())
        return Fail(command, QStringLiteral("the printer list names no printer"));
    return true;
}

// One line on the terminal: how many printers have answered.
class ProgressLine {
public:
    ProgressLine() : mShown(isatty(STDERR_FILENO)) {}
    bool Shown() const { return mShown; }
    void Draw(int done, int total)
    {
        if (!mShown)
            return;
        std::fprintf(stderr, "\r\033[K%d of %d printers done", done, total);
        std::fflush(stderr);
    }
    void Clear()
    {
        if (mShown)
            std::fputs("\r\033[K", stderr);
        mShown = false;
    }
    ~ProgressLine() { Clear(); }

private:
    bool mShown;
};

void PrintTable(const std::vector<PrinterRun>& runs)
{
    qsizetype hostWidth = 7;
    qsizetype statusWidth = 6;
    for (const PrinterRun& run : runs) {
        hostWidth = std::max(hostWidth, PlainText(run.host).size());
        statusWidth = std::max(statusWidth, StatusWord(run.status).size());
    }
    const QString indent(hostWidth + statusWidth + 4, QLatin1Char(' '));
    QString text = QStringLiteral("%1  %2  %3\n")
                       .arg(QStringLiteral("PRINTER"), -int(hostWidth))
                       .arg(QStringLiteral("STATUS"), -int(statusWidth))
                       .arg(QStringLiteral("RESULT"))
                       .trimmed()
        + QLatin1Char('\n');
    for (const PrinterRun& run : runs) {
        // What the command printed: its results, then its messages.
        const QStringList lines = Lines(run.output.out) + Lines(run.output.err);
        QString row = QStringLiteral("%1  %2  %3")
                          .arg(PlainText(run.host), -int(hostWidth))
                          .arg(StatusWord(run.status), -int(statusWidth))
                          .arg(lines.value(0));
        text += row.trimmed() + QLatin1Char('\n');
        for (qsizetype i = 1; i < lines.size(); ++i)
            text += indent + lines[i] + QLatin1Char('\n');
    }
    PrintOut(text);
}

// One document for the run: each printer's own object under "printers",
// and the run's status and the code of its gravest printer beside them.
void PrintJson(const std::vector<PrinterRun>& runs, int status)
{
    QJsonArray printers;
    const PrinterRun* gravest = nullptr;
    for (const PrinterRun& run : runs) {
        // The messages stay on standard error, each under its printer.
        for (const QString& line : Lines(run.output.err))
            PrintError(QStringLiteral("%1: %2\n").arg(PlainText(run.host), line));
        QJsonObject entry = run.json;
        entry.insert(QStringLiteral("printer"), run.host);
        printers.append(entry);
        if (!gravest || GraverStatus(run.status, gravest->status))
            gravest = &run;
    }
    QJsonObject document {{QStringLiteral("printers"), printers}, {QStringLiteral("exit"), status}};
    SetOutcomeMembers(document,
                      gravest ? gravest->json.value(QStringLiteral("code")).toString() : CodeForStatus(status),
                      gravest ? gravest->json.value(QStringLiteral("message")).toString() : QString());
    PrintOut(QString::fromUtf8(JsonDocumentText(document)));
}

} // namespace

bool RunsOnManyPrinters(const QString& command) { return kManyPrinterCommands.contains(command); }

bool NamesManyPrinters(const QStringList& arguments)
{
    return arguments.count(QStringLiteral("-p")) > 1 || arguments.contains(QStringLiteral("--printers"))
        || arguments.contains(QStringLiteral("--jobs"));
}

int RunOnManyPrinters(const QString& command, CommandFunction function, const QStringList& arguments)
{
    if (!RunsOnManyPrinters(command)) {
        PrintError(QStringLiteral("tesselctl %1: runs on one printer at a time\n").arg(command));
        return kExitBadArguments;
    }
    Options options;
    if (!ParseOptions(command, arguments, options))
        return kExitBadArguments;

    // What every thread reads, made once here: the resource folder, the
    // configuration and the user's locale are built on first use.
    Bundle::Main();
    TesselInfo::GetProfileIDMax();
    CurrentUserLocale();

    std::vector<PrinterRun> runs(size_t(options.hosts.size()));
    for (size_t i = 0; i < runs.size(); ++i)
        runs[i].host = options.hosts[qsizetype(i)];
    std::atomic<size_t> next {0};
    std::mutex mutex;
    std::condition_variable finished;
    int done = 0;
    ProgressLine progress;
    auto work = [&] {
        for (size_t i = next++; i < runs.size(); i = next++) {
            PrinterRun& run = runs[i];
            QStringList given = options.rest;
            given << QStringLiteral("-p") << run.host;
            CaptureThreadOutput(&run.output);
            run.status = function(given);
            CaptureThreadOutput(nullptr);
            // Taken whether or not it is printed: the next printer on this
            // thread starts afresh.
            run.json = TakeRunObject(run.status);
            // Without a progress line nobody waits for the count.
            if (!progress.Shown())
                continue;
            const std::lock_guard lock(mutex);
            ++done;
            finished.notify_one();
        }
    };
    const size_t threads = std::min(runs.size(), size_t(options.jobs));
    std::vector<std::thread> workers;
    workers.reserve(threads);
    for (size_t i = 0; i < threads; ++i)
        workers.emplace_back(work);
    if (progress.Shown()) {
        std::unique_lock lock(mutex);
        const int total = int(runs.size());
        while (done < total) {
            progress.Draw(done, total);
            finished.wait(lock);
        }
    }
    for (std::thread& worker : workers)
        worker.join();
    progress.Clear();

    int worst = kExitDone;
    for (const PrinterRun& run : runs)
        worst = GravestStatus(worst, run.status);
    if (JsonOutput())
        PrintJson(runs, worst);
    else
        PrintTable(runs);
    return worst;
}
