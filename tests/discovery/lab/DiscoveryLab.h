// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// Real peers for the discovery tests and benchmarks: child processes (snmpd
// agents, tesselctl), and network namespaces on a bridge of their own.
// Test-only.
namespace lab {

// A child with its standard output and error collected. Destroying it ends
// it (SIGTERM, then SIGKILL) and reaps it, so no agent outlives its test.
class ChildProcess {
public:
    // argv[0] is looked up in PATH; env entries ("NAME=value") are added to
    // the inherited environment. Null with a reason when it cannot start.
    static std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& argv,
                                               const std::vector<std::string>& env, std::string* error);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return mPid; }
    // Reads output until marker shows in either stream or the time is up.
    bool WaitForOutput(const std::string& marker, std::chrono::milliseconds timeout);
    // Waits for the exit and collects all output: the exit status, or -1
    // when it was still running at the end (it is then killed).
    int Wait(std::chrono::milliseconds timeout);
    bool Running();
    const std::string& Out() const { return mOut; }
    const std::string& Err() const { return mErr; }

private:
    ChildProcess() = default;
    void Pump(int timeoutMilliseconds);
    void Stop();

    pid_t mPid = -1;
    int mOutFd = -1;
    int mErrFd = -1;
    std::optional<int> mStatus;
    std::string mOut;
    std::string mErr;
};

struct CommandResult {
    int status = -1; // exit status, -1 when it could not run or timed out
    std::string out;
    std::string err;
};
CommandResult Run(const std::vector<std::string>& argv, std::chrono::milliseconds timeout = std::chrono::seconds(20),
                  const std::vector<std::string>& env = {});

// A UDP port on address that nothing used a moment ago.
uint16_t FreeUdpPort(const char* address);

// A temporary folder, removed with its content.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& Path() const { return mPath; }

private:
    std::string mPath;
};

struct AgentConfig {
    std::string sysDescr = "Zan Color 9000 PS";
    std::string sysName = "lab-printer";
    std::optional<std::string> vendorName = std::string("Zan C9000"); // nothing: the agent lacks the object
    std::string community = "mirzok";
};

// A net-snmp agent with a configuration of its own (no system files),
// listening on listen ("udp:127.0.0.5:16161", "udp:161"), optionally run
// through prefix ("ip netns exec NS").
class SnmpAgent {
public:
    static bool Available();
    static std::unique_ptr<SnmpAgent> Start(const AgentConfig& config, const std::string& listen,
                                            const std::vector<std::string>& prefix, std::string* error);
    ChildProcess& Process() { return *mProcess; }

private:
    SnmpAgent() = default;
    std::unique_ptr<TempDir> mDir;
    std::unique_ptr<ChildProcess> mProcess;
};

// Network namespaces named after this process, each with one veth end on a
// bridge that lives in a namespace of its own, so that nothing of the host's
// network is touched. Every namespace (and with it every veth and the bridge)
// is deleted when the lab goes; agents must be ended first.
class NamespaceLab {
public:
    // Why the lab cannot run here, or nothing when it can: root and a
    // working "ip netns".
    static std::optional<std::string> Unavailable();

    NamespaceLab();
    ~NamespaceLab();
    NamespaceLab(const NamespaceLab&) = delete;
    NamespaceLab& operator=(const NamespaceLab&) = delete;

    // A namespace on the bridge with address/24 on its eth0 and a default
    // route through it; its name, or "" with error set.
    std::string AddHost(const std::string& address, std::string* error);
    const std::string& Prefix() const { return mPrefix; }

private:
    std::string mPrefix;
    std::string mHub;
    std::vector<std::string> mNamespaces;
    int mNext = 0;
};

// Where the build put its executables (tesselctl beside the tests).
std::string BinaryPath(const std::string& name);

} // namespace lab
