// SPDX-License-Identifier: GPL-3.0-or-later
#include "DiscoveryLab.h"

#include "base/Bundle.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

// Runs child programs and collects what they print, and builds on that both snmpd agents with a
// configuration of their own and network namespaces joined by a bridge. Run starts a child and
// waits for its exit, and the ip commands of NamespaceLab go through it; an SnmpAgent keeps its
// child running and waits just for its first log line. Output is read only inside WaitForOutput
// and Wait, which call Pump, so a child nobody waits on can fill its pipe and block. The error
// pointers are written without a check and must not be null.
extern char** environ;

namespace lab {

using namespace std::chrono;

// The child gets the write ends of two pipes as its standard output and error and an empty
// standard input; this object keeps the read ends. argv must hold at least the program name.
std::unique_ptr<ChildProcess> ChildProcess::Start(const std::vector<std::string>& argv,
                                                  const std::vector<std::string>& env, std::string* error)
{
    int out[2];
    int err[2];
    // Close-on-exec keeps these descriptors out of every child. The copies made by dup2 do not
    // carry the flag, so the child is left with its standard streams. A write end leaked into
    // another child would hold back the end of file here.
    if (::pipe2(out, O_CLOEXEC) != 0)
        return *error = std::strerror(errno), nullptr;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return *error = std::strerror(errno), nullptr;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e)
        environment.emplace_back(*e);
    environment.insert(environment.end(), env.begin(), env.end());
    // The pointers lead into the strings of environment, so that vector must be complete before
    // they are taken: growing it could move the strings.
    std::vector<char*> envp;
    for (auto& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> arguments = argv;
    std::vector<char*> args;
    for (auto& a : arguments)
        args.push_back(a.data());
    args.push_back(nullptr);

    auto child = std::unique_ptr<ChildProcess>(new ChildProcess);
    const int spawned = ::posix_spawnp(&child->mPid, args[0], &actions, nullptr, args.data(), envp.data());
    // The parent's write ends are closed as well, otherwise read would not report the end after
    // the child is gone.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    // Handed over before the result is looked at, so that the destructor closes the read ends when
    // the start failed too.
    child->mOutFd = out[0];
    child->mErrFd = err[0];
    if (spawned != 0) {
        // With -1 Running answers false, and the destructor signals no process. posix_spawnp
        // returns its error number, which is why the text is made from spawned and not from errno.
        child->mPid = -1;
        *error = argv[0] + ": " + std::strerror(spawned);
        return nullptr;
    }
    return child;
}

ChildProcess::~ChildProcess()
{
    Stop();
    if (mOutFd >= 0)
        ::close(mOutFd);
    if (mErrFd >= 0)
        ::close(mErrFd);
}

// One round of reading: waits for either stream, then takes up to 4096 bytes from each that is
// ready. A stream that has ended is closed and its descriptor set to -1, which poll skips and the
// callers take as finished.
void ChildProcess::Pump(int timeoutMilliseconds)
{
    pollfd fds[2] = {{mOutFd, POLLIN, 0}, {mErrFd, POLLIN, 0}};
    if (::poll(fds, 2, timeoutMilliseconds) <= 0)
        return;
    char buffer[4096];
    for (int i = 0; i < 2; ++i) {
        // A pipe whose writer is gone can report POLLHUP without POLLIN; it must still be read to
        // get the 0 that marks its end.
        if (!(fds[i].revents & (POLLIN | POLLHUP)))
            continue;
        const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0)
            (i == 0 ? mOut : mErr).append(buffer, static_cast<size_t>(n));
        else if (n == 0) {
            ::close(fds[i].fd);
            (i == 0 ? mOutFd : mErrFd) = -1;
        }
    }
}

// Also reaps the child. The first call after the exit stores the status, and later calls answer
// from mStatus, because a reaped process id may already belong to another process.
bool ChildProcess::Running()
{
    if (mPid < 0 || mStatus)
        return false;
    int status = 0;
    if (::waitpid(mPid, &status, WNOHANG) == mPid) {
        // A death by signal is given as shells give it: SIGTERM, 15, becomes 143.
        mStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    return true;
}

bool ChildProcess::WaitForOutput(const std::string& marker, milliseconds timeout)
{
    const auto deadline = steady_clock::now() + timeout;
    while (mOut.find(marker) == std::string::npos && mErr.find(marker) == std::string::npos) {
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        if (left <= 0 || (mOutFd < 0 && mErrFd < 0))
            return false;
        Pump(static_cast<int>(std::min<long long>(left, 50)));
        // The exit alone does not end the wait, since the last output may still sit in the pipes;
        // both streams must have ended too.
        if (!Running() && mOutFd < 0 && mErrFd < 0)
            break;
    }
    return mOut.find(marker) != std::string::npos || mErr.find(marker) != std::string::npos;
}

// Reads while it waits, so a child with much output is not stuck on a full pipe. It returns once
// both streams have ended and the child is reaped; after a timeout, Out and Err still hold what
// had arrived.
int ChildProcess::Wait(milliseconds timeout)
{
    const auto deadline = steady_clock::now() + timeout;
    while (mOutFd >= 0 || mErrFd >= 0 || Running()) {
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        if (left <= 0) {
            Stop();
            return -1;
        }
        if (mOutFd >= 0 || mErrFd >= 0)
            Pump(static_cast<int>(std::min<long long>(left, 50)));
        else
            ::usleep(5000);
    }
    return mStatus.value_or(-1);
}

// Allows 200 pauses of 10 ms, about two seconds, after SIGTERM. SIGKILL cannot be caught, so the
// blocking waitpid that follows it is enough to reap the child.
void ChildProcess::Stop()
{
    if (!Running())
        return;
    ::kill(mPid, SIGTERM);
    for (int i = 0; i < 200 && Running(); ++i)
        ::usleep(10000);
    if (Running()) {
        ::kill(mPid, SIGKILL);
        int status = 0;
        ::waitpid(mPid, &status, 0);
        mStatus = -1;
    }
}

CommandResult Run(const std::vector<std::string>& argv, milliseconds timeout, const std::vector<std::string>& env)
{
    CommandResult result;
    std::string error;
    auto child = ChildProcess::Start(argv, env, &error);
    if (!child) {
        result.err = error;
        return result;
    }
    result.status = child->Wait(timeout);
    result.out = child->Out();
    result.err = child->Err();
    return result;
}

// Binding to port 0 lets the kernel choose, and getsockname tells which port it took. Returns 0
// when any step fails.
uint16_t FreeUdpPort(const char* address)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local {};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, address, &local.sin_addr);
    socklen_t length = sizeof local;
    uint16_t port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0)
        port = ntohs(local.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tessel-lab-XXXXXX").string();
    // mkdtemp fills in the XXXXXX within pattern. On failure the path stays empty, which
    // SnmpAgent::Start checks for.
    if (::mkdtemp(pattern.data()) != nullptr)
        mPath = pattern;
}

TempDir::~TempDir()
{
    // With an error code remove_all does not throw for a file it cannot delete, which a destructor
    // must not let happen.
    std::error_code ignored;
    if (!mPath.empty())
        std::filesystem::remove_all(mPath, ignored);
}

namespace {

// snmpd lives in sbin, which a user's PATH may lack.
std::string SnmpdPath()
{
    for (const char* dir : {"/usr/sbin", "/usr/local/sbin", "/sbin"}) {
        const std::string path = std::string(dir) + "/snmpd";
        if (::access(path.c_str(), X_OK) == 0)
            return path;
    }
    return {};
}

// Namespaces of earlier runs that died before they could clean up.
void DeleteStaleNamespaces()
{
    const CommandResult list = Run({"ip", "netns", "list"}, seconds(5));
    size_t start = 0;
    while (start < list.out.size()) {
        size_t end = list.out.find('\n', start);
        if (end == std::string::npos)
            end = list.out.size();
        const std::string line = list.out.substr(start, end - start);
        start = end + 1;
        // The list may show "tsl1234-0 (id: 3)"; the name ends at the space, and its process id is
        // the 1234 between "tsl" and the dash.
        const std::string name = line.substr(0, line.find(' '));
        if (name.rfind("tsl", 0) != 0)
            continue;
        const size_t dash = name.find('-');
        if (dash == std::string::npos || dash == 3)
            continue;
        const std::string pid = name.substr(3, dash - 3);
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // Signal 0 sends nothing and just asks whether the process exists. The namespaces of a
        // test run that is still alive are kept.
        if (::kill(std::stoi(pid), 0) != 0 && errno == ESRCH)
            Run({"ip", "netns", "delete", name}, seconds(10));
    }
}

} // namespace

bool SnmpAgent::Available() { return !SnmpdPath().empty(); }

std::unique_ptr<SnmpAgent> SnmpAgent::Start(const AgentConfig& config, const std::string& listen,
                                            const std::vector<std::string>& prefix, std::string* error)
{
    // mProcess is declared after mDir and so destroyed first: the agent has ended before its
    // folder is deleted.
    auto agent = std::unique_ptr<SnmpAgent>(new SnmpAgent);
    agent->mDir = std::make_unique<TempDir>();
    const std::string& dir = agent->mDir->Path();
    if (dir.empty())
        return *error = "no temporary folder", nullptr;

    const std::string conf = dir + "/snmpd.conf";
    {
        // The block closes the stream, so the configuration is on disk before snmpd reads it.
        std::ofstream file(conf);
        file << "rocommunity " << config.community << "\n"
             << "sysdescr " << config.sysDescr << "\n"
             << "sysname " << config.sysName << "\n";
        if (config.vendorName)
            file << "override 1.3.6.1.4.1.4675.1.1.1.1.1.3530.0 octet_str \"" << *config.vendorName << "\"\n";
        if (!file)
            return *error = "cannot write " + conf, nullptr;
    }

    std::vector<std::string> argv = prefix;
    argv.push_back(SnmpdPath());
    // -f keeps snmpd in the foreground, so the process started here is the agent itself; -Lo sends
    // its log to standard output, where WaitForOutput looks; -C leaves out the system's
    // configuration files.
    for (const char* a : {"-f", "-Lo", "-C", "-r", "-c"})
        argv.emplace_back(a);
    argv.push_back(conf);
    argv.push_back(listen);
    // Keep the agent off the system's state folder and MIB files.
    const std::vector<std::string> env = {"SNMP_PERSISTENT_DIR=" + dir + "/state", "MIBS=", "MIBDIRS=" + dir};
    agent->mProcess = ChildProcess::Start(argv, env, error);
    if (!agent->mProcess)
        return nullptr;
    // The version line comes once the agent listens.
    if (!agent->mProcess->WaitForOutput("NET-SNMP version", seconds(10))) {
        *error = "snmpd did not start: " + agent->mProcess->Out() + agent->mProcess->Err();
        return nullptr;
    }
    return agent;
}

std::optional<std::string> NamespaceLab::Unavailable()
{
    if (::geteuid() != 0)
        return std::string("needs root to create network namespaces");
    const CommandResult probe = Run({"ip", "netns", "list"}, seconds(5));
    if (probe.status != 0)
        return "\"ip netns\" is not available: " + probe.err;
    return std::nullopt;
}

// Process 1234 gets the hub tsl1234-hub and hosts tsl1234-0, tsl1234-1 and so on. mHub is built
// from mPrefix, so mPrefix must stay declared before it.
NamespaceLab::NamespaceLab() : mPrefix("tsl" + std::to_string(::getpid()) + "-"), mHub(mPrefix + "hub")
{
    DeleteStaleNamespaces();
    if (Run({"ip", "netns", "add", mHub}).status == 0) {
        mNamespaces.push_back(mHub);
        Run({"ip", "-n", mHub, "link", "add", "br0", "type", "bridge"});
        Run({"ip", "-n", mHub, "link", "set", "br0", "up"});
    }
}

NamespaceLab::~NamespaceLab()
{
    // Deleting a namespace takes its veth ends and the bridge with it.
    for (auto it = mNamespaces.rbegin(); it != mNamespaces.rend(); ++it)
        Run({"ip", "netns", "delete", *it}, seconds(10));
}

std::string NamespaceLab::AddHost(const std::string& address, std::string* error)
{
    const std::string name = mPrefix + std::to_string(mNext);
    // The bridge ends of all hosts share the hub's namespace and need different names, v0, v1 and
    // so on; the other ends can all be eth0.
    const std::string veth = "v" + std::to_string(mNext);
    ++mNext;
    if (Run({"ip", "netns", "add", name}).status != 0)
        return *error = "cannot create namespace " + name, "";
    // Noted before the steps below, so that the destructor also deletes a host whose setup failed
    // half-way.
    mNamespaces.push_back(name);
    // The order matters: the pair must exist before either end is set up, and a route through eth0
    // is accepted only once that interface is up.
    const std::vector<std::vector<std::string>> steps = {
        {"ip", "-n", mHub, "link", "add", veth, "type", "veth", "peer", "name", "eth0", "netns", name},
        {"ip", "-n", mHub, "link", "set", veth, "master", "br0", "up"},
        {"ip", "-n", name, "link", "set", "lo", "up"},
        {"ip", "-n", name, "addr", "add", address + "/24", "dev", "eth0"},
        {"ip", "-n", name, "link", "set", "eth0", "up"},
        // The limited broadcast needs a route to leave by.
        {"ip", "-n", name, "route", "add", "default", "dev", "eth0"},
    };
    for (const auto& step : steps) {
        const CommandResult result = Run(step);
        // Words 3 and 4 of a step name the command, as in "link add in tsl1234-0: ...".
        if (result.status != 0) {
            *error = step[3] + " " + step[4] + " in " + name + ": " + result.err;
            return "";
        }
    }
    return name;
}

std::string BinaryPath(const std::string& name)
{
    return (ExecutableDir() + "/" + QString::fromStdString(name)).toStdString();
}

} // namespace lab
