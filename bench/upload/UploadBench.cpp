// Uploading a 32 MiB profile to the simulator over loopback.
//
// Throughput: the client (PrinterConnectionTCP::SendProfile, byte exchange
// included) against a raw socket sending the same wire bytes to the same
// simulator; each run ends with an echo on the same link, so it counts only
// once the simulator took every byte. Target: at least 0.8 of the raw figure.
//
// Memory: the peak resident size of a whole "tesselctl add" of that file.
// Target: at most 2.2 x the file plus 30 MiB.

#include "IccBuilder.h"
#include "SimulatorProcess.h"

#include "base/Bundle.h"
#include "printer/PrinterConnectionTCP.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

const QString kAddress = QStringLiteral("127.0.0.170");
constexpr qsizetype kFileSize = 32 * 1024 * 1024;
const QByteArray kName = "1:\\common\\smaps_env\\color\\addon\\rgb\\1_Pro_icc";
const QByteArray kSync = "@PJL ECHO upload bench\r\n";

QByteArray MakeProfile()
{
    // The profile is its header, a description and one large private tag.
    const QByteArray small = IccBuilder().DeviceClass("mntr").ColorSpace("RGB ").Tag("desc", DescElement("Big")).Build();
    QByteArray padding(kFileSize - small.size() - 12 - 8, '\0');
    for (qsizetype i = 0; i < padding.size(); ++i)
        padding[i] = static_cast<char>(i * 131 + (i >> 9));
    const QByteArray element = QByteArray("zpad\0\0\0\0", 8) + padding;
    QByteArray profile = IccBuilder()
                             .DeviceClass("mntr")
                             .ColorSpace("RGB ")
                             .Tag("desc", DescElement("Big"))
                             .Tag("zpad", element)
                             .Build();
    return profile;
}

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double RawUpload(const QByteArray& wire)
{
    const auto start = std::chrono::steady_clock::now();
    RawLink link;
    if (!link.Connect(kAddress))
        return -1;
    link.Send(RawLink::kUEL + "@PJL FSDOWNLOAD FORMAT:BINARY SIZE=" + QByteArray::number(wire.size()) + " NAME=\"" + kName
              + "\"\r\n");
    link.Send(wire);
    link.Send(RawLink::kUEL + RawLink::kUEL + kSync);
    if (!link.ReadAnswer(20000).endsWith('\f'))
        return -1;
    link.Send(RawLink::kUEL);
    link.Close();
    return Seconds(std::chrono::steady_clock::now() - start);
}

double ClientUpload(const QByteArray& profile)
{
    const auto start = std::chrono::steady_clock::now();
    PrinterConnectionTCP connection({kAddress.toUtf8()});
    if (connection.Connect() != kPrinterOK)
        return -1;
    const int32_t sent = connection.SendProfile(kName, profile);
    QByteArray reply;
    const int32_t synced = connection.DoPJLCommand(kSync, &reply, PJLAnswer::kText, PJLEcho::kMatch);
    connection.Disconnect();
    if (sent != kPrinterOK || synced != kPrinterOK)
        return -1;
    return Seconds(std::chrono::steady_clock::now() - start);
}

// Peak resident size of one tesselctl run, in bytes; -1 when it failed.
long long TesselctlPeak(const QStringList& arguments)
{
    const QByteArray program = (ExecutableDir() + QStringLiteral("/tesselctl")).toLocal8Bit();
    std::vector<QByteArray> texts = {program};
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
    const int spawned = posix_spawn(&child, program.constData(), &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0)
        return -1;
    int status = 0;
    rusage usage {};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return static_cast<long long>(usage.ru_maxrss) * 1024;
}

} // namespace

int main()
{
    QTemporaryDir work;
    SimulatorProcess sim(kAddress, {"--free-bytes", QString::number(1LL << 30)});
    if (const QString error = sim.Start(); !error.isEmpty()) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 1;
    }

    // Memory first, while this process is still small: a child's peak also
    // counts the address space it was spawned from. The file is made in a
    // forked child for the same reason.
    const QString file = work.filePath(QStringLiteral("big.icc"));
    const pid_t maker = fork();
    if (maker == 0) {
        QFile out(file);
        _exit(out.open(QIODevice::WriteOnly) && out.write(MakeProfile()) == kFileSize ? 0 : 1);
    }
    int made = 0;
    if (maker < 0 || waitpid(maker, &made, 0) != maker || !WIFEXITED(made) || WEXITSTATUS(made) != 0) {
        std::fprintf(stderr, "cannot write the profile\n");
        return 1;
    }
    const long long peak = TesselctlPeak({"add", "-p", kAddress, "--replace", "--id", "2", file});
    const long long base = TesselctlPeak({"list", "-p", kAddress});
    if (peak < 0 || base < 0) {
        std::fprintf(stderr, "tesselctl failed\n");
        return 1;
    }

    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray profile = in.readAll();
    QByteArray wire = profile;
    for (qsizetype i = 0; i + 1 < wire.size(); i += 2)
        std::swap(wire[i], wire[i + 1]);

    constexpr int kRounds = 7;
    std::vector<double> raw;
    std::vector<double> client;
    for (int i = 0; i < kRounds; ++i) {
        raw.push_back(RawUpload(wire));
        client.push_back(ClientUpload(profile));
    }
    if (std::find(raw.begin(), raw.end(), -1.0) != raw.end()
        || std::find(client.begin(), client.end(), -1.0) != client.end()) {
        std::fprintf(stderr, "an upload failed\n");
        return 1;
    }
    std::sort(raw.begin(), raw.end());
    std::sort(client.begin(), client.end());
    const double rawSeconds = raw[kRounds / 2];
    const double clientSeconds = client[kRounds / 2];
    const double mib = double(profile.size()) / (1 << 20);
    const double throughputRatio = rawSeconds / clientSeconds;
    std::printf("upload of %.0f MiB, median of %d: raw socket %.1f MiB/s, client %.1f MiB/s\n", mib, kRounds,
                mib / rawSeconds, mib / clientSeconds);
    std::printf("throughput ratio (client/raw): %.2f (target >= 0.80) %s\n", throughputRatio,
                throughputRatio >= 0.8 ? "ok" : "MISSED");

    const double limit = 2.2 * double(profile.size()) + 30.0 * (1 << 20);
    const double memoryRatio = double(peak) / limit;
    std::printf("tesselctl add peak memory: %.1f MiB (tesselctl list: %.1f MiB), limit %.1f MiB (2.2 x file + 30 MiB)\n",
                double(peak) / (1 << 20), double(base) / (1 << 20), limit / (1 << 20));
    std::printf("memory ratio (peak/limit): %.2f (target <= 1.00) %s\n", memoryRatio, memoryRatio <= 1.0 ? "ok" : "MISSED");
    return throughputRatio >= 0.8 && memoryRatio <= 1.0 ? 0 : 2;
}
