// SPDX-License-Identifier: GPL-3.0-or-later
// CPU time of one discovery's answer window, against the same window spent
// in a poll() loop that never sleeps. The target: at most 5% of one core.
// Everything goes to loopback: an address where nothing answers, and, when
// snmpd is installed, one agent that does.

#include "BenchReport.h"
#include "lab/DiscoveryLab.h"
#include "printer/PrinterConnection.h"
#include "printer/snmp/DiscoverySettings.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double CpuSeconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Sample {
    double cpu;
    double wall;
};

template <typename F>
Sample Measure(F&& work)
{
    const double cpu = CpuSeconds();
    const auto start = Clock::now();
    work();
    return {CpuSeconds() - cpu, std::chrono::duration<double>(Clock::now() - start).count()};
}

// The spinning form of the window: poll without a time-out until 1 s passed.
Sample SpinningWindow()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const Sample sample = Measure([fd] {
        const auto end = Clock::now() + std::chrono::seconds(1);
        pollfd entry {fd, POLLIN, 0};
        while (Clock::now() < end)
            ::poll(&entry, 1, 0);
    });
    ::close(fd);
    return sample;
}

Sample DiscoveryWindow(const char* address, uint16_t port, int* found)
{
    DiscoveryOverrides overrides;
    overrides.address = QString::fromLatin1(address);
    overrides.port = QString::number(port);
    SetDiscoveryOverrides(overrides);
    auto discovery = PrinterConnection::CreatePrinterConnectionForDiscovery(kConnectionTCP);
    discovery->GetPrinterCount(); // the first round opens the endpoint; measure a later one
    return Measure([&] { *found = discovery->GetPrinterCount(); });
}

// The report's figure is the CPU time against the window's wall time, that is
// the share of one core a fully busy loop would take.
void Report(BenchReport& report, const char* name, const Sample& discovery, const Sample& baseline, int found)
{
    std::printf("%-28s found %d  cpu %.4f s over %.3f s  = %.2f%% of a core  ratio to spinning %.4f  %s\n", name, found,
                discovery.cpu, discovery.wall, 100.0 * discovery.cpu / discovery.wall, discovery.cpu / baseline.cpu,
                discovery.cpu / discovery.wall <= 0.05 ? "(within 5%)" : "(OVER 5%)");
    report.AtMost(std::string(name) + ": CPU time / window (one busy core)", Milli(1000 * discovery.cpu),
                  Milli(1000 * discovery.wall), 0.05);
}

} // namespace

int main()
{
    lab::TempDir config;
    ::setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);

    const Sample baseline = SpinningWindow();
    std::printf("%-28s cpu %.4f s over %.3f s  = %.2f%% of a core\n", "baseline: spinning poll loop", baseline.cpu,
                baseline.wall, 100.0 * baseline.cpu / baseline.wall);

    BenchReport report;
    int found = 0;
    const Sample silent = DiscoveryWindow("127.0.0.61", lab::FreeUdpPort("127.0.0.61"), &found);
    Report(report, "discovery, no answer", silent, baseline, found);

    if (lab::SnmpAgent::Available()) {
        const uint16_t port = lab::FreeUdpPort("127.0.0.62");
        std::string error;
        auto agent = lab::SnmpAgent::Start({}, "udp:127.0.0.62:" + std::to_string(port), {}, &error);
        if (agent) {
            const Sample answered = DiscoveryWindow("127.0.0.62", port, &found);
            Report(report, "discovery, one snmpd agent", answered, baseline, found);
        } else {
            report.Failed("discovery, one snmpd agent", "the agent did not start: " + error);
        }
    } else {
        report.Skipped("discovery, one snmpd agent", "snmpd is not installed");
    }
    return report.Finish();
}
