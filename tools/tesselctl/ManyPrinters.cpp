// SPDX-License-Identifier: GPL-3.0-or-later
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

struct PrinterRun {
    QString host;
    int status = kExitPrinterUnavailable;
    CapturedOutput output;
    QJsonObject json; // the run's object, with --json
};

QString StatusWord(int status)
{
    switch (status) {
    case kExitDone: return Text("CtlWordDone");
    case kExitBadArguments: return Text("CtlWordBadArguments");
    case kExitPrinterUnavailable: return Text("CtlWordPrinterUnavailable");
    case kExitNotAcceptable: return Text("CtlWordNotAcceptable");
    case kExitNumberUsed: return Text("CtlWordNumberUsed");
    case kExitPrinterRefused: return Text("CtlWordPrinterRefused");
    case kExitNotStored: return Text("CtlWordNotStored");
    default: return Text("CtlWordStatus").arg(status);
    }
}

// Empty lines are dropped, including the one split leaves after a final newline: "a\n\nb\n" gives
// "a", "b".
QStringList Lines(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    lines.removeAll(QString());
    return lines;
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
        std::fprintf(stderr, "\r\033[K%s", Text("CtlPrintersDone").arg(done).arg(total).toUtf8().constData());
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
    const QString printerColumn = Text("CtlColumnPrinter");
    const QString statusColumn = Text("CtlColumnStatus");
    qsizetype hostWidth = printerColumn.size();
    qsizetype statusWidth = statusColumn.size();
    for (const PrinterRun& run : runs) {
        hostWidth = std::max(hostWidth, PlainText(run.host).size());
        statusWidth = std::max(statusWidth, StatusWord(run.status).size());
    }
    const QString indent(hostWidth + statusWidth + 4, QLatin1Char(' '));
    QString text = QStringLiteral("%1  %2  %3\n")
                       .arg(printerColumn, -int(hostWidth))
                       .arg(statusColumn, -int(statusWidth))
                       .arg(Text("CtlColumnResult"))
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

bool ReadPrinterFile(const QString& path, QStringList& hosts)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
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

int RunOnManyPrinters(const CommandSpec& command, const CommandArguments& arguments, const QStringList& named)
{
    int jobs = kDefaultJobs;
    if (arguments.IsSet(QStringLiteral("jobs"))) {
        bool ok = false;
        jobs = arguments.Value(QStringLiteral("jobs")).toInt(&ok);
        if (!ok || jobs < 1 || jobs > kMostJobs)
            return UsageError(command.name, Text("CtlBadJobs").arg(kMostJobs));
    }
    // A printer named twice would get two links that race each other.
    QStringList hosts;
    for (const QString& given : named) {
        const QString host = given.trimmed();
        if (host.isEmpty()) {
            ReportAlert(kExitBadArguments, QStringLiteral("invalid-address"), "InvalidAddress", "InvalidAddressDesc");
            return kExitBadArguments;
        }
        if (!hosts.contains(host))
            hosts.append(host);
    }
    if (hosts.isEmpty())
        return UsageError(command.name, Text("CtlNoPrinterListed"));

    // What every thread reads, made once here: the resource folder, the
    // configuration and the user's locale are built on first use.
    Bundle::Main();
    TesselInfo::GetProfileIDMax();
    CurrentUserLocale();

    std::vector<PrinterRun> runs(size_t(hosts.size()));
    for (size_t i = 0; i < runs.size(); ++i)
        runs[i].host = hosts[qsizetype(i)];
    std::atomic<size_t> next {0};
    std::mutex mutex;
    std::condition_variable finished;
    int done = 0;
    ProgressLine progress;
    auto work = [&] {
        for (size_t i = next++; i < runs.size(); i = next++) {
            PrinterRun& run = runs[i];
            CommandArguments given = arguments;
            given.Set(QStringLiteral("p"), {run.host});
            given.Remove(QStringLiteral("printers"));
            given.Remove(QStringLiteral("jobs"));
            CaptureThreadOutput(&run.output);
            run.status = command.function(given);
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
    const size_t threads = std::min(runs.size(), size_t(jobs));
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
