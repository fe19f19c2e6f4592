// SPDX-License-Identifier: GPL-3.0-or-later
// The whole-printer jobs a user waits for, each as the whole process:
//
//   BackupBench   tesselctl backup of 200 x 1 MiB
//   RestoreBench  tesselctl restore --replace of that backup
//   CloneBench    tesselctl clone --replace from one printer to another
//
// against a plain program doing the same job on the wire: PlainSender
// replays the conversation recorded from tesselctl through a forwarding
// link (the same requests, link by link, waiting for as many answer bytes
// at each point), with no parsing, no hashing and no files of its own. For
// a clone the two printers' conversations are replayed at the same time and
// the slower counts. The printers are simulators on free loopback addresses;
// backups go to /dev/shm when there is one, so that neither side waits on a
// disk the other never touches. A warm-up round is not counted; then each
// round runs both, the one that goes first alternating, and the figure is
// the median of the rounds' ratios, each round's line printed.
//
// Figures (bar; the goal is printed beside):
//   backup  time / plain download                     <= 1.5 (goal 1.1)
//           the same into a new folder                <= 1.5 (goal 1.1)
//   restore time / plain upload replay                <= 1.3 (goal 1.1)
//   restore peak resident at 200 MiB and at 800 MiB   <= 64 MiB
//   clone   time / slower of the two plain replays    <= 1.5 (goal 1.2)

#include "BenchReport.h"
#include "IccBuilder.h"
#include "SimulatorProcess.h"

#include "base/Bundle.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr uint16_t kPort = 9100;
constexpr int kProfiles = 200;
constexpr qsizetype kProfileSize = 1024 * 1024;
constexpr int kRounds = 7;
const std::string kJob = WHOLE_PRINTER_JOB;

QByteArray MakeProfile(int index, qsizetype size)
{
    const QByteArray description = "Bench " + QByteArray::number(index);
    const QByteArray small =
        IccBuilder().DeviceClass("mntr").ColorSpace("RGB ").Tag("desc", DescElement(description)).Build();
    QByteArray padding(size - small.size() - 12 - 8, '\0');
    for (qsizetype i = 0; i < padding.size(); ++i)
        padding[i] = static_cast<char>(i * 131 + (i >> 9) + index);
    return IccBuilder()
        .DeviceClass("mntr")
        .ColorSpace("RGB ")
        .Tag("desc", DescElement(description))
        .Tag("zpad", QByteArray("zpad\0\0\0\0", 8) + padding)
        .Build();
}

int ListenOnFreeAddress(std::string* address)
{
    std::mt19937 random(std::random_device {}());
    for (int attempt = 0; attempt < 200; ++attempt) {
        const std::string candidate = "127." + std::to_string(1 + random() % 254) + "." + std::to_string(random() % 256)
            + "." + std::to_string(1 + random() % 254);
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at {};
        at.sin_family = AF_INET;
        at.sin_port = htons(kPort);
        ::inet_pton(AF_INET, candidate.c_str(), &at.sin_addr);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 && ::listen(fd, 16) == 0) {
            *address = candidate;
            return fd;
        }
        ::close(fd);
    }
    std::fprintf(stderr, "no free loopback address for port %u: %s\n", unsigned(kPort), std::strerror(errno));
    return -1;
}

int ConnectTo(const std::string& address)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at {};
    at.sin_family = AF_INET;
    at.sin_port = htons(kPort);
    ::inet_pton(AF_INET, address.c_str(), &at.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool SendAll(int fd, const char* data, size_t length)
{
    while (length > 0) {
        const ssize_t n = ::send(fd, data, length, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        length -= size_t(n);
    }
    return true;
}

// Forwards every link to a printer and records it: the client's bytes, and
// after how many of them how many answer bytes came back.
class Recorder {
public:
    explicit Recorder(std::string printer) : mPrinter(std::move(printer)), mFd(ListenOnFreeAddress(&mAddress))
    {
        if (mFd < 0)
            return;
        mThread = std::thread([this] {
            std::vector<std::thread> links;
            while (!mStop) {
                pollfd entry {mFd, POLLIN, 0};
                if (::poll(&entry, 1, 20) <= 0)
                    continue;
                const int client = ::accept4(mFd, nullptr, nullptr, SOCK_CLOEXEC);
                if (client < 0)
                    continue;
                int order = 0;
                {
                    std::lock_guard lock(mMutex);
                    order = mOpened++;
                }
                links.emplace_back([this, client, order] {
                    Forward(client, order);
                    ::close(client);
                });
            }
            for (std::thread& link : links)
                link.join();
        });
    }
    ~Recorder() { Stop(); }
    // Joins every link: a link still forwarded when the client exits is recorded whole.
    void Stop()
    {
        mStop = true;
        if (mThread.joinable())
            mThread.join();
        if (mFd >= 0)
            ::close(mFd);
        mFd = -1;
    }
    bool Ok() const { return !mAddress.empty(); }
    QString Address() const { return QString::fromStdString(mAddress); }

    // The links as a PlainSender script, in the order they opened.
    bool WriteScript(const QString& path) const
    {
        std::lock_guard lock(mMutex);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        for (const Link& link : mLinks) {
            file.write("OPEN\n");
            qsizetype at = 0;
            const auto sendUpTo = [&](qsizetype end) {
                if (end > at) {
                    file.write("SEND " + QByteArray::number(end - at) + "\n");
                    file.write(link.sent.constData() + at, end - at);
                    at = end;
                }
            };
            for (const auto& [before, count] : link.answers) {
                sendUpTo(before);
                file.write("AWAIT " + QByteArray::number(count) + "\n");
            }
            sendUpTo(link.sent.size());
            file.write("CLOSE\n");
        }
        return file.error() == QFileDevice::NoError;
    }
    size_t Links() const
    {
        std::lock_guard lock(mMutex);
        return mLinks.size();
    }

private:
    struct Link {
        int order = 0;
        QByteArray sent;
        std::vector<std::pair<qsizetype, qsizetype>> answers; // (bytes sent before, answer bytes)
    };

    // A client that closes a link and opens the next has sent the first
    // link's last bytes before the second's first; forwarded by threads of
    // their own, the second could overtake them (the printer would answer
    // a catalogue read before the upload it follows). So a link reaches the
    // printer only once every earlier one has forwarded its client's end,
    // or after a while, should a client use two links at once.
    void ClientDone(int order)
    {
        std::lock_guard lock(mMutex);
        mClientDone.insert(order);
        while (mClientDone.count(mDonePrefix))
            ++mDonePrefix;
        mSettled.notify_all();
    }

    void Forward(int client, int order)
    {
        {
            std::unique_lock lock(mMutex);
            mSettled.wait_for(lock, std::chrono::seconds(5), [&] { return mDonePrefix >= order; });
        }
        const int printer = ConnectTo(mPrinter);
        if (printer < 0) {
            ClientDone(order);
            return;
        }
        Link link;
        link.order = order;
        std::vector<char> buffer(256 * 1024);
        bool clientOpen = true;
        while (true) {
            pollfd fds[2] = {{client, short(clientOpen ? POLLIN : 0), 0}, {printer, POLLIN, 0}};
            if (::poll(fds, 2, 30000) <= 0)
                break;
            if (fds[0].revents) {
                const ssize_t n = ::recv(client, buffer.data(), buffer.size(), 0);
                if (n <= 0) {
                    clientOpen = false;
                    ::shutdown(printer, SHUT_WR);
                    ClientDone(order);
                } else {
                    link.sent.append(buffer.data(), n);
                    SendAll(printer, buffer.data(), size_t(n));
                }
            }
            if (fds[1].revents) {
                const ssize_t n = ::recv(printer, buffer.data(), buffer.size(), 0);
                if (n <= 0)
                    break;
                if (!link.answers.empty() && link.answers.back().first == link.sent.size())
                    link.answers.back().second += n;
                else
                    link.answers.emplace_back(link.sent.size(), n);
                if (clientOpen)
                    SendAll(client, buffer.data(), size_t(n));
            }
        }
        ::close(printer);
        if (clientOpen)
            ClientDone(order);
        std::lock_guard lock(mMutex);
        const auto place =
            std::find_if(mLinks.begin(), mLinks.end(), [&](const Link& other) { return other.order > link.order; });
        mLinks.insert(place, std::move(link));
    }

    std::string mPrinter;
    std::string mAddress;
    int mFd;
    std::atomic<bool> mStop {false};
    std::thread mThread;
    mutable std::mutex mMutex;
    int mOpened = 0;
    std::condition_variable mSettled;
    std::set<int> mClientDone; // links whose client's end is forwarded
    int mDonePrefix = 0; // links 0 .. mDonePrefix - 1 all are
    std::vector<Link> mLinks;
};

struct Run {
    int status = -1; // exit status, -1 when it did not exit
    double seconds = 0;
    long long peakBytes = 0;
};

pid_t Spawn(const QString& program, const QStringList& arguments)
{
    std::vector<QByteArray> texts = {program.toLocal8Bit()};
    for (const QString& argument : arguments)
        texts.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    return spawned == 0 ? child : -1;
}

Run Reap(pid_t child)
{
    Run run;
    int status = 0;
    rusage usage {};
    if (child < 0 || wait4(child, &status, 0, &usage) != child)
        return run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakBytes = static_cast<long long>(usage.ru_maxrss) * 1024;
    return run;
}

// Processes started at once; the time until the last has ended.
std::vector<Run> RunTogether(const std::vector<std::pair<QString, QStringList>>& commands)
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<pid_t> children;
    for (const auto& [program, arguments] : commands)
        children.push_back(Spawn(program, arguments));
    std::vector<Run> runs;
    for (pid_t child : children)
        runs.push_back(Reap(child));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (Run& run : runs)
        run.seconds = seconds;
    return runs;
}

Run RunProcess(const QString& program, const QStringList& arguments) { return RunTogether({{program, arguments}})[0]; }

bool AllOk(const std::vector<Run>& runs)
{
    return std::all_of(runs.begin(), runs.end(), [](const Run& run) { return run.status == 0; });
}

// A folder where a backup's files cost no disk: neither side of a figure
// should wait on one.
QString ScratchParent() { return QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QString(); }

// Stores count profiles of size bytes on the printer through tesselctl add,
// made in a child so that this process stays small.
bool Fill(const QString& tesselctl, const QString& address, int count, qsizetype size, const QString& dir)
{
    QStringList files;
    for (int i = 0; i < count; ++i)
        files << QDir(dir).filePath(QStringLiteral("p%1.icc").arg(i));
    const pid_t maker = fork();
    if (maker == 0) {
        for (int i = 0; i < count; ++i) {
            QFile out(files[i]);
            if (!out.open(QIODevice::WriteOnly) || out.write(MakeProfile(i, size)) != size)
                _exit(1);
        }
        _exit(0);
    }
    int made = 0;
    if (maker < 0 || waitpid(maker, &made, 0) != maker || !WIFEXITED(made) || WEXITSTATUS(made) != 0)
        return false;
    const bool added = RunProcess(tesselctl, QStringList {"-p", address, "add"} + files).status == 0;
    for (const QString& file : files)
        QFile::remove(file);
    return added;
}

struct Figures {
    std::vector<double> ours, plain, ratios;
};

void Report(BenchReport& report, const std::string& figure, const Figures& figures, double bar, double goal)
{
    const double ratio = Median(figures.ratios);
    std::printf("%s: median %.0f ms, plain %.0f ms, ratio %.2f (bar %.2f, goal %.2f: %s)\n", figure.c_str(),
                1000 * Median(figures.ours), 1000 * Median(figures.plain), ratio, bar, goal,
                ratio <= goal      ? "goal met"
                    : ratio <= bar ? "bar met, goal missed"
                                   : "bar missed");
    report.AtMost(figure, Seconds(Median(figures.ours)), Seconds(Median(figures.plain)), bar, ratio);
}

} // namespace

int main()
{
    BenchReport report;
    const std::string figure =
        "tesselctl " + kJob + " 200 x 1 MiB: time / " + (kJob == "clone" ? "slower plain replay" : "plain replay");
    QTemporaryDir work(ScratchParent().isEmpty() ? QDir::tempPath() + QStringLiteral("/whole-bench.XXXXXX")
                                                 : ScratchParent() + QStringLiteral("/whole-bench.XXXXXX"));
    if (!work.isValid()) {
        report.Failed(figure, "cannot make a scratch folder");
        return report.Finish();
    }
    // Replaced profiles are kept under the state folder: this run's own.
    ::setenv("XDG_STATE_HOME", QFile::encodeName(work.filePath(QStringLiteral("state"))).constData(), 1);
    const QString tesselctl = ExecutableDir() + QStringLiteral("/tesselctl");
    const QString sender = ExecutableDir() + QStringLiteral("/PlainSender");
    const QString none = work.filePath(QStringLiteral("none"));
    QFile(none).open(QIODevice::WriteOnly);

    SimulatorProcess source(SimulatorProcess::kAutoAddress, {"--free-bytes", QString::number(1LL << 34)},
                            work.filePath(QStringLiteral("source")));
    SimulatorProcess target(SimulatorProcess::kAutoAddress, {"--free-bytes", QString::number(1LL << 34)},
                            work.filePath(QStringLiteral("target")));
    QDir().mkpath(work.filePath(QStringLiteral("source")));
    QDir().mkpath(work.filePath(QStringLiteral("target")));
    if (const QString error = source.Start() + target.Start(); !error.isEmpty()) {
        report.Failed(figure, error.toStdString());
        return report.Finish();
    }
    if (!Fill(tesselctl, source.Address(), kProfiles, kProfileSize, work.path())) {
        report.Failed(figure, "cannot store the profiles on the source printer");
        return report.Finish();
    }
    const QString backup = work.filePath(QStringLiteral("backup"));
    if (RunProcess(tesselctl, {"-p", source.Address(), "backup", backup}).status != 0) {
        report.Failed(figure, "the first backup failed");
        return report.Finish();
    }
    // From here on a restore or a clone replaces: the same conversation each round.
    if (kJob != "backup" && RunProcess(tesselctl, {"-p", target.Address(), "restore", backup}).status != 0) {
        report.Failed(figure, "the first restore failed");
        return report.Finish();
    }

    using Command = std::pair<QString, QStringList>;
    const auto ourCommand = [&](const QString& from, const QString& to) -> Command {
        if (kJob == "backup")
            return {tesselctl, {"-p", from, "backup", backup}};
        if (kJob == "restore")
            return {tesselctl, {"-p", to, "restore", "--replace", backup}};
        return {tesselctl, {"-p", from, "clone", "--to", to, "--replace"}};
    };

    // One run through recorders in front of both printers, in a child: the
    // recorded bytes would count in the peak of every process spawned later.
    const QString sourceScript = work.filePath(QStringLiteral("conversation-source"));
    const QString targetScript = work.filePath(QStringLiteral("conversation-target"));
    const pid_t recording = fork();
    if (recording == 0) {
        Recorder fromSource(source.Address().toStdString());
        Recorder toTarget(target.Address().toStdString());
        if (!fromSource.Ok() || !toTarget.Ok())
            _exit(2);
        const Command recorded = ourCommand(fromSource.Address(), toTarget.Address());
        const Run run = RunProcess(recorded.first, recorded.second);
        fromSource.Stop();
        toTarget.Stop();
        if (run.status != 0)
            _exit(3);
        std::printf("recorded %zu links to the source printer, %zu to the target\n", fromSource.Links(),
                    toTarget.Links());
        std::fflush(stdout);
        _exit((fromSource.Links() > 0 && !fromSource.WriteScript(sourceScript))
                      || (toTarget.Links() > 0 && !toTarget.WriteScript(targetScript))
                  ? 4
                  : 0);
    }
    int recorded = 0;
    if (recording < 0 || waitpid(recording, &recorded, 0) != recording || !WIFEXITED(recorded)
        || WEXITSTATUS(recorded) != 0) {
        report.Failed(figure, "cannot record the conversation of tesselctl " + kJob);
        return report.Finish();
    }
    // Each script replays against the printer it was recorded from.
    std::vector<Command> plainCommands;
    for (const auto& [script, printer] : {std::pair {sourceScript, source.Address()}, {targetScript, target.Address()}})
        if (QFile::exists(script))
            plainCommands.push_back({sender, {script, none, printer, QString::number(kPort)}});

    // A backup into the folder of the earlier one takes over its unchanged
    // files; one into a new folder writes them all, and is shown too.
    const QString freshBackup = work.filePath(QStringLiteral("fresh-backup"));
    Figures figures, fresh;
    long long peak = 0;
    // Round 0 warms caches and the printers' stores and is not counted.
    for (int round = 0; round <= kRounds; ++round) {
        const Command ours = ourCommand(source.Address(), target.Address());
        Run a;
        std::vector<Run> b;
        if (round % 2 == 0) {
            a = RunProcess(ours.first, ours.second);
            b = RunTogether(plainCommands);
        } else {
            b = RunTogether(plainCommands);
            a = RunProcess(ours.first, ours.second);
        }
        if (a.status != 0 || !AllOk(b)) {
            report.Failed(figure, "a run failed (tesselctl " + std::to_string(a.status) + ")");
            return report.Finish();
        }
        peak = std::max(peak, a.peakBytes);
        if (round == 0)
            continue;
        std::printf("round %d: tesselctl %.0f ms, plain %.0f ms, ratio %.2f\n", round, 1000 * a.seconds,
                    1000 * b[0].seconds, a.seconds / b[0].seconds);
        figures.ours.push_back(a.seconds);
        figures.plain.push_back(b[0].seconds);
        figures.ratios.push_back(a.seconds / b[0].seconds);
        if (kJob == "backup") {
            QDir(freshBackup).removeRecursively();
            const Run c = RunProcess(tesselctl, {"-p", source.Address(), "backup", freshBackup});
            if (c.status != 0) {
                report.Failed(figure, "a backup into a new folder failed");
                return report.Finish();
            }
            std::printf("round %d: into a new folder %.0f ms, ratio %.2f\n", round, 1000 * c.seconds,
                        c.seconds / b[0].seconds);
            fresh.ours.push_back(c.seconds);
            fresh.plain.push_back(b[0].seconds);
            fresh.ratios.push_back(c.seconds / b[0].seconds);
        }
    }
    const double bar = kJob == "restore" ? 1.3 : 1.5;
    const double goal = kJob == "clone" ? 1.2 : 1.1;
    Report(report, figure, figures, bar, goal);
    if (kJob == "backup")
        Report(report, "tesselctl backup 200 x 1 MiB into a new folder: time / plain replay", fresh, bar, goal);

    if (kJob == "restore") {
        constexpr double kLimit = 64.0 * 1024 * 1024;
        report.AtMost("tesselctl restore 200 MiB: peak resident / 64 MiB", MiB(double(peak)), MiB(kLimit), 1.0);
        // A backup four times the size: memory must not follow it.
        SimulatorProcess large(SimulatorProcess::kAutoAddress, {"--free-bytes", QString::number(1LL << 34)},
                               work.filePath(QStringLiteral("large")));
        QDir().mkpath(work.filePath(QStringLiteral("large")));
        const QString largeBackup = work.filePath(QStringLiteral("large-backup"));
        SimulatorProcess empty(SimulatorProcess::kAutoAddress, {"--discard-profiles"});
        if (!(large.Start() + empty.Start()).isEmpty()
            || !Fill(tesselctl, large.Address(), kProfiles, 4 * kProfileSize, work.path())
            || RunProcess(tesselctl, {"-p", large.Address(), "backup", largeBackup}).status != 0) {
            report.Failed("tesselctl restore 800 MiB: peak resident / 64 MiB", "cannot make the 800 MiB backup");
            return report.Finish();
        }
        QDir(work.filePath(QStringLiteral("large"))).removeRecursively();
        const Run run = RunProcess(tesselctl, {"-p", empty.Address(), "restore", largeBackup});
        if (run.status != 0)
            report.Failed("tesselctl restore 800 MiB: peak resident / 64 MiB",
                          "the restore exited with " + std::to_string(run.status));
        else
            report.AtMost("tesselctl restore 800 MiB: peak resident / 64 MiB", MiB(double(run.peakBytes)), MiB(kLimit),
                          1.0);
    }
    return report.Finish();
}
