// SPDX-License-Identifier: GPL-3.0-or-later
// Many agents answering one broadcast: a namespace lab with as many snmpd
// agents as the machine allows (100 unless told otherwise), and one
// tesselctl discover in a client namespace. Every agent must be listed, none
// twice. Needs root; cleans up its namespaces and agents when it ends.
//
//   DiscoveryScaleBench [AGENTS]

#include "BenchReport.h"
#include "lab/DiscoveryLab.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sys/resource.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Without a key, gives the number the file starts with. With one, reads word by word until a word
// equals the key and gives the number after it, so "MemAvailable: 8000000 kB" yields 8000000. A
// file that can't be opened or a key that isn't there leaves -1, which the callers must tell from
// a real figure.
long ReadNumber(const char* path, const char* key = nullptr)
{
    std::ifstream file(path);
    std::string word;
    long value = -1;
    if (key == nullptr) {
        file >> value;
        return value;
    }
    while (file >> word) {
        if (word == key) {
            file >> value;
            return value;
        }
    }
    return -1;
}

// How many agents the machine can take, and what limits that.
int AgentLimit(int wanted)
{
    int limit = wanted;
    // Only ever lowers the limit, so the order of the calls doesn't matter. A negative figure
    // means it couldn't be read and limits nothing.
    auto cap = [&limit](long available, const char* what) {
        if (available >= 0 && available < limit) {
            std::printf("limited by %s: %ld\n", what, available);
            limit = static_cast<int>(available);
        }
    };
    rlimit processes {};
    ::getrlimit(RLIMIT_NPROC, &processes);
    if (processes.rlim_cur != RLIM_INFINITY)
        cap(static_cast<long>(processes.rlim_cur / 4), "RLIMIT_NPROC / 4");
    // About 12 MB for each agent's memory, keeping half of what is free.
    const long availableKB = ReadNumber("/proc/meminfo", "MemAvailable:");
    // The check must come before the division: -1 / 2 / 12288 is 0 in integers, which cap would
    // take for room for no agent at all. With 4000000 kB available the cap is 162.
    if (availableKB > 0)
        cap(availableKB / 2 / (12 * 1024), "MemAvailable / 2 / 12 MB");
    // An unreadable file gives -1 - 8 = -9, which cap passes over.
    cap(ReadNumber("/proc/sys/net/ipv4/neigh/default/gc_thresh3") - 8, "neigh gc_thresh3");
    cap(244, "one /24 on the bridge (10.77.0.10 to .253)");
    std::printf("agents: %d (asked %d)\n", limit, wanted);
    return limit;
}

std::string AgentAddress(int i) { return "10.77.0." + std::to_string(10 + i); }

} // namespace

int main(int argc, char** argv)
{
    BenchReport report;
    const char* figure = "discover: agents listed once / agents answering";
    if (const auto reason = lab::NamespaceLab::Unavailable()) {
        report.Skipped(figure, *reason);
        return report.Finish();
    }
    if (!lab::SnmpAgent::Available()) {
        report.Skipped(figure, "snmpd is not installed");
        return report.Finish();
    }
    const int count = AgentLimit(argc > 1 ? std::atoi(argv[1]) : 100);
    // Bounds the set-up only, and is looked at before each agent; the discover has a time-out of
    // its own.
    const auto benchEnd = Clock::now() + 10min;

    lab::NamespaceLab network;
    std::string error;
    // The client's address lies below the agents' range, so it can't collide with one.
    const std::string client = network.AddHost("10.77.0.2", &error);
    if (client.empty()) {
        report.Failed(figure, "lab: " + error);
        return report.Finish();
    }

    const auto setUpStart = Clock::now();
    // Declared after the lab, so the agents are destroyed before the namespaces they run in.
    std::vector<std::unique_ptr<lab::SnmpAgent>> agents;
    // An agent that can't be set up ends the loop, not the bench: the run goes on with those
    // already started, and they are what the listing is held against.
    for (int i = 0; i < count && Clock::now() < benchEnd; ++i) {
        const std::string host = network.AddHost(AgentAddress(i), &error);
        if (host.empty()) {
            std::printf("stopped at %d agents: %s\n", i, error.c_str());
            break;
        }
        lab::AgentConfig config;
        config.vendorName = "Zan C" + std::to_string(9000 + i);
        config.sysName = "agent-" + std::to_string(i);
        // All agents can use port 161 because each runs in its own namespace.
        auto agent = lab::SnmpAgent::Start(config, "udp:161", {"ip", "netns", "exec", host}, &error);
        if (!agent) {
            std::printf("stopped at %d agents: %s\n", i, error.c_str());
            break;
        }
        agents.push_back(std::move(agent));
    }
    const int started = static_cast<int>(agents.size());
    std::printf("lab of %d agents set up in %.1f s\n", started,
                std::chrono::duration<double>(Clock::now() - setUpStart).count());

    lab::TempDir config;
    const auto discoverStart = Clock::now();
    const lab::CommandResult result =
        lab::Run({"ip", "netns", "exec", client, lab::BinaryPath("tesselctl"), "discover", "--json"}, 30s,
                 {"XDG_CONFIG_HOME=" + config.Path()});
    const double discoverSeconds = std::chrono::duration<double>(Clock::now() - discoverStart).count();
    if (result.status != 0) {
        report.Failed(figure, "tesselctl failed (" + std::to_string(result.status) + "): " + result.err);
        return report.Finish();
    }

    // Entries for each address. Output that isn't valid JSON leaves this empty, so every agent
    // counts as missing.
    std::map<std::string, int> seen;
    const QJsonObject document = QJsonDocument::fromJson(QByteArray::fromStdString(result.out)).object();
    for (const auto& entry : document.value(QStringLiteral("printers")).toArray())
        ++seen[entry.toObject().value(QStringLiteral("address")).toString().toStdString()];
    int listed = 0;
    int twice = 0;
    int missing = 0;
    for (int i = 0; i < started; ++i) {
        const auto it = seen.find(AgentAddress(i));
        if (it == seen.end())
            ++missing;
        else {
            ++listed;
            // Adds one for an address listed more than once, however often it appears.
            twice += it->second > 1;
        }
    }
    // Distinct addresses that belong to no started agent. With 100 agents, 99 of them listed, one
    // of those twice, and one unknown address, seen holds 100, strangers is 1 and the figure is 99
    // - 1 - 1 = 97 of 100.
    const int strangers = static_cast<int>(seen.size()) - listed;
    std::printf("discover: %.2f s; listed %d of %d agents (ratio %.3f), %d listed twice, %d missing, %d unknown\n",
                discoverSeconds, listed, started, started ? static_cast<double>(listed) / started : 0.0, twice, missing,
                strangers);
    // Listed twice or unknown entries count against the figure.
    report.AtLeast(figure, Plain(listed - twice - strangers, "agents"), Plain(started, "agents"), 1.0);
    return report.Finish();
}
