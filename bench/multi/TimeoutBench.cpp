// SPDX-License-Identifier: GPL-3.0-or-later
// How long "tesselctl list --timeout 2" takes against a printer that takes
// the link but never answers, against a plain client that connects, sends
// the echo request and waits 2 seconds for any answer. The user waits for
// the whole process: the time-out must be the wait, not a 20-second one.

#include "BenchReport.h"
#include "SimulatorProcess.h"

#include "base/Bundle.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

constexpr int kRounds = 5;
constexpr int kTimeoutSeconds = 2;

// Milliseconds until the process ended; negative when it failed otherwise
// than the silent printer's exit status 2.
double TimeTesselctl(const QString& address)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(ExecutableDir() + QStringLiteral("/tesselctl"),
                  {"list", "-p", address, "--timeout", QString::number(kTimeoutSeconds)});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 2)
        return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

// The plain client: one link, one echo request, one wait of the time-out.
double TimePlainClient(const QString& address, uint16_t port)
{
    QElapsedTimer timer;
    timer.start();
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in peer {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    ::inet_pton(AF_INET, address.toLatin1().constData(), &peer.sin_addr);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    const char request[] = "\x1B%-12345X@PJL ECHO timeout\r\n";
    ::send(fd, request, sizeof request - 1, MSG_NOSIGNAL);
    pollfd entry {fd, POLLIN, 0};
    const int ready = ::poll(&entry, 1, kTimeoutSeconds * 1000);
    ::close(fd);
    return ready == 0 ? double(timer.nsecsElapsed()) / 1e6 : -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    BenchReport report;
    const char* const figure = "list --timeout 2 on a silent printer / plain 2 s wait";
    SimulatorProcess sim(SimulatorProcess::kAutoAddress, {"--silent"});
    if (const QString error = sim.Start(); !error.isEmpty()) {
        report.Failed(figure, "simulator: " + error.toStdString());
        return report.Finish();
    }
    std::vector<double> ours, plain, ratios;
    for (int round = 0; round < kRounds; ++round) {
        const double baseline = TimePlainClient(sim.Address(), sim.Port());
        const double whole = TimeTesselctl(sim.Address());
        if (baseline < 0 || whole < 0) {
            report.Failed(figure, "a run did not end as a silent printer's should");
            return report.Finish();
        }
        plain.push_back(baseline);
        ours.push_back(whole);
        ratios.push_back(whole / baseline);
    }
    // Start-up, the connect and the echo's poll slices come on top of the
    // wait; a quarter more leaves room for them and none for a second wait.
    report.AtMost(figure, Milli(Median(ours)), Milli(Median(plain)), 1.25, Median(ratios));
    return report.Finish();
}
