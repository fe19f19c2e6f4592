// SPDX-License-Identifier: GPL-3.0-or-later
// "tesselctl add" of a 32 MiB profile, the whole process as a user waits for
// it, against a plain program doing the same job on the wire.
//
// The listener is the simulator with --discard-profiles: it parses the PJL,
// answers every request and counts off the profile's data without keeping
// it, so neither side pays for a disk or an exchange on the printer's side.
// The baseline (PlainSender, no Tessel code) replays the conversation that
// tesselctl had with the printer, recorded once through a forwarding link:
// the same PJL bytes, link by link, waiting for as many answer bytes at each
// point; it reads the file itself and exchanges its pairs. Rounds alternate
// the two; the figure is the median of the rounds' ratios.
//
// Figures:
//   throughput of tesselctl add / PlainSender to the same listener  >= 0.80
//   the same against PlainSender to a raw sink that only reads (scale)
//   peak resident size of tesselctl add / (1.2 x file + 20 MiB)     <= 1.00

#include "BenchReport.h"
#include "IccBuilder.h"
#include "SimulatorProcess.h"

#include "base/Bundle.h"

#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <random>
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
constexpr qsizetype kFileSize = 32 * 1024 * 1024;
constexpr int kRounds = 21;

QByteArray MakeProfile()
{
    // A real profile: its header, a description and one large private tag.
    const QByteArray small =
        IccBuilder().DeviceClass("mntr").ColorSpace("RGB ").Tag("desc", DescElement("Big")).Build();
    QByteArray padding(kFileSize - small.size() - 12 - 8, '\0');
    for (qsizetype i = 0; i < padding.size(); ++i)
        padding[i] = static_cast<char>(i * 131 + (i >> 9));
    const QByteArray element = QByteArray("zpad\0\0\0\0", 8) + padding;
    return IccBuilder()
        .DeviceClass("mntr")
        .ColorSpace("RGB ")
        .Tag("desc", DescElement("Big"))
        .Tag("zpad", element)
        .Build();
}

// Listens on port 9100 of a loopback address nobody holds, so that runs
// side by side never meet; the address taken goes to *address.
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

int ConnectTo(const char* address)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at {};
    at.sin_family = AF_INET;
    at.sin_port = htons(kPort);
    ::inet_pton(AF_INET, address, &at.sin_addr);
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

// Accepts links until stopped, one thread each; every link is handled by serve.
class Listener {
public:
    template <typename Serve>
    explicit Listener(Serve serve) : mFd(ListenOnFreeAddress(&mAddress))
    {
        if (mFd < 0)
            return;
        mThread = std::thread([this, serve] {
            std::vector<std::thread> links;
            while (!mStop) {
                pollfd entry {mFd, POLLIN, 0};
                if (::poll(&entry, 1, 20) <= 0)
                    continue;
                const int client = ::accept4(mFd, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0)
                    links.emplace_back([serve, client] {
                        serve(client);
                        ::close(client);
                    });
            }
            for (std::thread& link : links)
                link.join();
        });
    }
    ~Listener()
    {
        mStop = true;
        if (mThread.joinable())
            mThread.join();
        if (mFd >= 0)
            ::close(mFd);
    }
    bool Ok() const { return mFd >= 0; }
    QString Address() const { return QString::fromStdString(mAddress); }

private:
    std::string mAddress;
    int mFd;
    std::atomic<bool> mStop {false};
    std::thread mThread;
};

// What went over one link: the client's bytes, and after which of them how
// many answer bytes came back. The profile's data is counted, not kept: this
// process must stay small (see main).
struct RecordedLink {
    QByteArray sent;
    std::vector<std::pair<qsizetype, qsizetype>> answers; // (bytes sent before, answer bytes)
    qsizetype bodyAt = -1; // where in sent the profile's data stood
    qsizetype bodySize = 0;
    qsizetype bodyMissing = 0; // still to come
    qsizetype searchedTo = 0;

    void Append(const char* data, qsizetype length)
    {
        const qsizetype skipped = std::min(length, bodyMissing);
        bodyMissing -= skipped;
        sent.append(data + skipped, length - skipped);
        if (bodyAt >= 0)
            return;
        // The command line that announces a profile file, then its data.
        const QByteArray tail = "_Pro_icc\"\r\n";
        const qsizetype end = sent.indexOf(tail, std::max<qsizetype>(0, searchedTo - tail.size()));
        searchedTo = sent.size();
        if (end < 0)
            return;
        const qsizetype line = sent.lastIndexOf("@PJL FSDOWNLOAD", end);
        const qsizetype size = sent.indexOf("SIZE=", line);
        if (line < 0 || size < 0 || size > end)
            return;
        bodyAt = end + tail.size();
        bodySize = sent.mid(size + 5, sent.indexOf(' ', size) - size - 5).toLongLong();
        const qsizetype already = std::min(bodySize, sent.size() - bodyAt);
        sent.remove(bodyAt, already);
        bodyMissing = bodySize - already;
    }
};

class Recording {
public:
    explicit Recording(std::string printer) : mPrinter(std::move(printer)) {}
    void Forward(int client)
    {
        const int printer = ConnectTo(mPrinter.c_str());
        if (printer < 0)
            return;
        RecordedLink link;
        char buffer[256 * 1024];
        bool clientOpen = true;
        while (true) {
            pollfd fds[2] = {{client, short(clientOpen ? POLLIN : 0), 0}, {printer, POLLIN, 0}};
            if (::poll(fds, 2, 30000) <= 0)
                break;
            if (fds[0].revents) {
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    clientOpen = false;
                    ::shutdown(printer, SHUT_WR);
                } else {
                    link.Append(buffer, n);
                    SendAll(printer, buffer, size_t(n));
                }
            }
            if (fds[1].revents) {
                const ssize_t n = ::recv(printer, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                if (!link.answers.empty() && link.answers.back().first == link.sent.size())
                    link.answers.back().second += n;
                else
                    link.answers.emplace_back(link.sent.size(), n);
                if (clientOpen)
                    SendAll(client, buffer, size_t(n));
            }
        }
        ::close(printer);
        std::lock_guard lock(mMutex);
        mLinks.push_back(std::move(link));
    }

    // The links as a PlainSender script: the profile's data becomes a FILE
    // step, so the baseline reads and exchanges it itself. Empty when no
    // profile of fileSize bytes went out.
    QByteArray Script(qsizetype fileSize) const
    {
        std::lock_guard lock(mMutex);
        QByteArray script;
        bool sawProfile = false;
        for (const RecordedLink& link : mLinks) {
            script += "OPEN\n";
            sawProfile = sawProfile || (link.bodyAt >= 0 && link.bodySize == fileSize);
            qsizetype at = 0;
            bool bodySent = link.bodyAt < 0;
            auto sendUpTo = [&](qsizetype end) {
                if (!bodySent && link.bodyAt <= end) {
                    bodySent = true;
                    if (link.bodyAt > at)
                        script +=
                            "SEND " + QByteArray::number(link.bodyAt - at) + "\n" + link.sent.mid(at, link.bodyAt - at);
                    script += "FILE " + QByteArray::number(link.bodySize) + "\n";
                    at = link.bodyAt;
                }
                if (end > at)
                    script += "SEND " + QByteArray::number(end - at) + "\n" + link.sent.mid(at, end - at);
                at = std::max(at, end);
            };
            for (const auto& [before, count] : link.answers) {
                sendUpTo(before);
                script += "AWAIT " + QByteArray::number(count) + "\n";
            }
            sendUpTo(link.sent.size());
            script += "CLOSE\n";
        }
        return sawProfile ? script : QByteArray();
    }

private:
    mutable std::mutex mMutex;
    std::string mPrinter;
    std::vector<RecordedLink> mLinks;
};

struct Run {
    int status = -1; // exit status, -1 when it did not exit
    double seconds = 0;
    long long peakBytes = 0;
};

// One whole process: its wall time from spawn to exit and its peak resident size.
Run RunProcess(const QString& program, const QStringList& arguments)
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
    Run run;
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage {};
    if (wait4(child, &status, 0, &usage) != child)
        return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakBytes = static_cast<long long>(usage.ru_maxrss) * 1024;
    return run;
}

} // namespace

int main()
{
    BenchReport report;
    const char* throughputFigure = "tesselctl add 32 MiB: throughput / plain sender, same listener";
    QTemporaryDir work;
    // BENCH_KEEP_FILES=1 keeps the profile and the recorded conversation.
    if (qEnvironmentVariableIsSet("BENCH_KEEP_FILES")) {
        work.setAutoRemove(false);
        std::printf("files kept in %s\n", work.path().toLocal8Bit().constData());
    }
    SimulatorProcess sim(SimulatorProcess::kAutoAddress,
                         {"--free-bytes", QString::number(1LL << 30), "--discard-profiles"});
    if (const QString error = sim.Start(); !error.isEmpty()) {
        report.Failed(throughputFigure, error.toStdString());
        return report.Finish();
    }
    const QString simulator = sim.Address();

    // The file is made in a child, so that this process stays small: a
    // spawned child's peak also counts the address space it came from.
    const QString file = work.filePath(QStringLiteral("big.icc"));
    const pid_t maker = fork();
    if (maker == 0) {
        QFile out(file);
        _exit(out.open(QIODevice::WriteOnly) && out.write(MakeProfile()) == kFileSize ? 0 : 1);
    }
    int made = 0;
    if (maker < 0 || waitpid(maker, &made, 0) != maker || !WIFEXITED(made) || WEXITSTATUS(made) != 0) {
        report.Failed(throughputFigure, "cannot write the profile");
        return report.Finish();
    }

    const QString tesselctl = ExecutableDir() + QStringLiteral("/tesselctl");
    const QString sender = ExecutableDir() + QStringLiteral("/PlainSender");
    // Number 2 is taken from the first add on, so every later one runs the
    // same conversation: check, delete, upload, read the catalogue again.
    // Nothing is kept of what it replaces: the listener keeps no data to
    // read back, and the figure is the upload's.
    auto add = [&](const QString& address) {
        return RunProcess(tesselctl, {"add", "-p", address, "--replace", "--no-keep", "--id", "2", file});
    };
    if (const Run first = add(simulator); first.status != 0) {
        report.Failed(throughputFigure, "tesselctl add exited with " + std::to_string(first.status));
        return report.Finish();
    }

    QByteArray script;
    {
        Recording recording(simulator.toStdString());
        Run recorded;
        {
            // Gone, the listener has joined its links: a link still being
            // forwarded when tesselctl exits is recorded whole.
            Listener recorder([&recording](int client) { recording.Forward(client); });
            recorded = recorder.Ok() ? add(recorder.Address()) : Run {};
            if (!recorder.Ok())
                std::fprintf(stderr, "the recorder could not listen\n");
            else if (recorded.status != 0)
                std::fprintf(stderr, "tesselctl add through the recorder exited with %d\n", recorded.status);
        }
        if (recorded.status == 0)
            script = recording.Script(kFileSize);
    }
    const QString scriptPath = work.filePath(QStringLiteral("conversation"));
    QFile scriptFile(scriptPath);
    if (script.isEmpty() || !scriptFile.open(QIODevice::WriteOnly) || scriptFile.write(script) != script.size()) {
        report.Failed(throughputFigure, "cannot record the conversation of tesselctl add");
        return report.Finish();
    }
    scriptFile.close();
    std::printf("conversation of tesselctl add: %lld links, %lld answers awaited, %lld bytes of commands\n",
                static_cast<long long>(script.count("OPEN\n")), static_cast<long long>(script.count("AWAIT ")),
                static_cast<long long>(script.size()));

    Listener sink([](int client) {
        char scrap[256 * 1024];
        while (::recv(client, scrap, sizeof scrap, 0) > 0) {
        }
    });
    if (!sink.Ok()) {
        report.Failed(throughputFigure, "cannot listen for the raw sink");
        return report.Finish();
    }

    std::vector<double> ours, plain, raw, ratios, rawRatios;
    long long peak = 0, plainPeak = 0;
    for (int round = 0; round < kRounds; ++round) {
        const Run a = add(simulator);
        const Run b = RunProcess(sender, {scriptPath, file, simulator, QString::number(kPort)});
        const Run c = RunProcess(sender, {scriptPath, file, sink.Address(), QString::number(kPort), "--no-answers"});
        if (a.status != 0 || b.status != 0 || c.status != 0) {
            report.Failed(throughputFigure,
                          "a run failed (tesselctl " + std::to_string(a.status) + ", plain sender "
                              + std::to_string(b.status) + ", to the sink " + std::to_string(c.status) + ")");
            return report.Finish();
        }
        ours.push_back(a.seconds);
        plain.push_back(b.seconds);
        raw.push_back(c.seconds);
        ratios.push_back(b.seconds / a.seconds);
        rawRatios.push_back(c.seconds / a.seconds);
        peak = std::max(peak, a.peakBytes);
        plainPeak = std::max(plainPeak, b.peakBytes);
    }

    const double bytes = double(kFileSize);
    std::printf("tesselctl add of %.0f MiB, %d rounds: median %.1f ms; plain sender %.1f ms to the same listener, "
                "%.1f ms to a raw sink\n",
                bytes / (1 << 20), kRounds, 1000 * Median(ours), 1000 * Median(plain), 1000 * Median(raw));
    std::printf("peak resident size: tesselctl add %.1f MiB, plain sender %.1f MiB\n", double(peak) / (1 << 20),
                double(plainPeak) / (1 << 20));
    report.AtLeast(throughputFigure, MiBPerSecond(bytes / Median(ours)), MiBPerSecond(bytes / Median(plain)), 0.8,
                   Median(ratios));
    report.Info("tesselctl add 32 MiB: throughput / plain sender to a raw sink", MiBPerSecond(bytes / Median(ours)),
                MiBPerSecond(bytes / Median(raw)), Median(rawRatios));
    report.AtMost("tesselctl add 32 MiB: peak resident size / (1.2 x file + 20 MiB)", MiB(double(peak)),
                  MiB(1.2 * bytes + 20.0 * (1 << 20)), 1.0);
    return report.Finish();
}
