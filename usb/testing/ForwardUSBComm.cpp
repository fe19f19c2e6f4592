// SPDX-License-Identifier: GPL-3.0-or-later
// A USBComm plug-in whose "printers" are printer simulators reached over TCP
// on loopback, so that a whole USB exchange runs without a USB printer.
//
// The devices are listed in ForwardUSBComm.conf beside the plug-in's own file,
// one per line: "127.0.0.N:PORT<TAB>display name". The address of a device is
// its "127.0.0.N:PORT". Only loopback addresses are accepted: this plug-in
// exists for tests, which never send anywhere else.

#define USBCOMM_PLUGIN
#include "usb/USBComm.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// Implements the plug-in's C calls on top of non-blocking loopback sockets. Scan refills the
// device list from the configuration file, and GetAddress and GetName read it by index. Open
// parses its address itself, without consulting that list, connects, and files the socket under a
// new handle, which Read, Write and Close then look up. The list, the sockets and the handle
// counter sit in one State shared by the whole process and kept without a lock, so calls must not
// overlap.
constexpr int kStatusFailed = kUSBCommIOError;
constexpr int kStatusBadArgument = kUSBCommInvalidParam;
constexpr int kStatusNoDevice = kUSBCommNoDevice;
constexpr int kConnectTimeoutMs = 2000;
constexpr int kReadPollMs = 10;
constexpr int kWriteStallLimitMs = 20000;

struct Device {
    std::string address;
    std::string name;
};

struct State {
    std::vector<Device> devices;
    std::map<int32_t, int> sockets;
    int32_t nextHandle = 1;

    ~State()
    {
        for (const auto& [handle, fd] : sockets)
            ::close(fd);
    }
};

State& TheState()
{
    static State sState;
    return sState;
}

std::string ConfigPath()
{
    Dl_info info {};
    // dladdr names the module that contains TheState, which is the plug-in itself. Without a name
    // the path stays empty, the file fails to open and Scan finds no devices.
    if (!dladdr(reinterpret_cast<void*>(&TheState), &info) || !info.dli_fname)
        return {};
    std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    // A module at /opt/x/plug.so gives /opt/x/ForwardUSBComm.conf; a bare plug.so gives
    // ./ForwardUSBComm.conf.
    return (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/ForwardUSBComm.conf";
}

std::optional<sockaddr_in> ParseLoopback(const std::string& address)
{
    const size_t colon = address.rfind(':');
    if (colon == std::string::npos)
        return std::nullopt;
    sockaddr_in peer {};
    peer.sin_family = AF_INET;
    if (inet_pton(AF_INET, address.substr(0, colon).c_str(), &peer.sin_addr) != 1)
        return std::nullopt;
    if ((ntohl(peer.sin_addr.s_addr) >> 24) != 127)
        return std::nullopt;
    char* end = nullptr;
    const std::string port = address.substr(colon + 1);
    const long value = std::strtol(port.c_str(), &end, 10);
    // A trailing character fails at *end, as in 9100x; a number too big for long is clamped by
    // strtol and fails the upper bound.
    if (port.empty() || *end || value < 1 || value > 65535)
        return std::nullopt;
    peer.sin_port = htons(static_cast<uint16_t>(value));
    return peer;
}

bool WaitFor(int fd, short events, int timeoutMs)
{
    pollfd entry {fd, events, 0};
    int ready;
    do {
        ready = ::poll(&entry, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    // Also true when poll reports an error or a hang-up; the socket call that follows then tells
    // what happened.
    return ready > 0;
}

int FindSocket(int32_t handle)
{
    const auto& sockets = TheState().sockets;
    const auto it = sockets.find(handle);
    return it == sockets.end() ? -1 : it->second;
}

} // namespace

extern "C" {

int32_t Scan(void)
{
    State& state = TheState();
    // Drops the strings that earlier GetAddress and GetName results point into, so callers must
    // fetch those again after a scan.
    state.devices.clear();
    std::ifstream config(ConfigPath());
    std::string line;
    while (std::getline(config, line)) {
        const size_t tab = line.find('\t');
        if (line.empty() || tab == std::string::npos)
            continue;
        state.devices.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    return static_cast<int32_t>(state.devices.size());
}

const char* GetAddress(uint32_t index)
{
    const auto& devices = TheState().devices;
    return index < devices.size() ? devices[index].address.c_str() : nullptr;
}

const char* GetName(uint32_t index)
{
    const auto& devices = TheState().devices;
    return index < devices.size() ? devices[index].name.c_str() : nullptr;
}

int32_t Open(const char* address, int32_t* handle)
{
    if (!address || !handle)
        return kStatusBadArgument;
    const auto peer = ParseLoopback(address);
    if (!peer)
        return kStatusBadArgument;

    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return kStatusFailed;
    int status = ::connect(fd, reinterpret_cast<const sockaddr*>(&*peer), sizeof *peer);
    if (status < 0 && errno == EINPROGRESS && WaitFor(fd, POLLOUT, kConnectTimeoutMs)) {
        // Writable means only that the attempt has ended; SO_ERROR tells whether it succeeded.
        // After a timeout this block is skipped and status stays -1.
        int error = 0;
        socklen_t size = sizeof error;
        status = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0 ? 0 : -1;
    }
    if (status < 0) {
        ::close(fd);
        return kStatusNoDevice;
    }

    State& state = TheState();
    // Steps past numbers whose sockets are still open, so two open links do not share a handle. A
    // closed number is not reused at once: open, close, open gives 1 and then 2.
    while (state.sockets.count(state.nextHandle) || state.nextHandle <= 0)
        state.nextHandle = state.nextHandle <= 0 || state.nextHandle == INT32_MAX ? 1 : state.nextHandle + 1;
    *handle = state.nextHandle++;
    state.sockets[*handle] = fd;
    return 0;
}

int32_t Close(int32_t handle)
{
    auto& sockets = TheState().sockets;
    const auto it = sockets.find(handle);
    if (it == sockets.end())
        return kStatusBadArgument;
    ::close(it->second);
    sockets.erase(it);
    return 0;
}

int32_t Read(int32_t handle, void* buffer, uint32_t maxLength)
{
    const int fd = FindSocket(handle);
    if (fd < 0 || (!buffer && maxLength))
        return kStatusBadArgument;
    // A zero length must leave before recv, whose result of 0 would be taken for a hang-up below.
    if (maxLength == 0 || !WaitFor(fd, POLLIN, kReadPollMs))
        return 0;
    const ssize_t count = ::recv(fd, buffer, std::min<uint32_t>(maxLength, INT32_MAX), 0);
    if (count > 0)
        return static_cast<int32_t>(count);
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return 0;
    // The simulator hung up: the link is gone, not merely quiet.
    return kStatusNoDevice;
}

int32_t Write(int32_t handle, const void* buffer, uint32_t length)
{
    const int fd = FindSocket(handle);
    if (fd < 0 || (!buffer && length) || length > INT32_MAX)
        return kStatusBadArgument;
    const char* bytes = static_cast<const char*>(buffer);
    uint32_t sent = 0;
    while (sent < length) {
        // The limit covers each wait, not the whole transfer, so a slow simulator that keeps
        // taking bytes is not cut off.
        if (!WaitFor(fd, POLLOUT, kWriteStallLimitMs))
            return kStatusFailed;
        // The socket may take only part: if 3000 of 5000 bytes go, the next round sends 2000 from
        // offset 3000. MSG_NOSIGNAL makes a closed peer an error return instead of a SIGPIPE,
        // which would by default end the process.
        const ssize_t count = ::send(fd, bytes + sent, length - sent, MSG_NOSIGNAL);
        if (count < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                continue;
            return kStatusFailed;
        }
        sent += static_cast<uint32_t>(count);
    }
    return static_cast<int32_t>(sent);
}

} // extern "C"
