// SPDX-License-Identifier: GPL-3.0-or-later
// The upload benchmark's baseline: a plain program that does the job of
// "tesselctl add" on the wire and nothing else. It replays a conversation
// recorded from tesselctl (the same PJL bytes, link by link), reads the
// profile file itself and sends its bytes with every pair exchanged, and
// waits for as many answer bytes as the printer sent tesselctl at each
// point. It uses nothing of Tessel's code.
//
//   PlainSender SCRIPT FILE ADDRESS PORT [--no-answers]
//
// SCRIPT is a sequence of steps, each a text line, some followed by bytes:
//   OPEN            a new TCP link
//   SEND n          n bytes follow the line; they are sent as they stand
//   FILE n          the first n bytes of FILE, each pair exchanged
//   AWAIT n         read n answer bytes
//   CLOSE           close the link
// --no-answers skips every AWAIT (for a sink that never answers).
// Exit status 0 when every step went through.

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kBlock = 1 << 20;
constexpr int kAnswerTimeoutMs = 20000;

int Fail(const char* what)
{
    std::fprintf(stderr, "PlainSender: %s: %s\n", what, std::strerror(errno));
    return 1;
}

bool SendAll(int fd, const char* data, size_t length)
{
    while (length > 0) {
        const ssize_t n = ::send(fd, data, length, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        length -= size_t(n);
    }
    return true;
}

bool Await(int fd, size_t count)
{
    static char scrap[64 * 1024];
    while (count > 0) {
        pollfd entry {fd, POLLIN, 0};
        if (::poll(&entry, 1, kAnswerTimeoutMs) <= 0)
            return false;
        const ssize_t n = ::recv(fd, scrap, count < sizeof scrap ? count : sizeof scrap, 0);
        if (n <= 0)
            return false;
        count -= size_t(n);
    }
    return true;
}

// Reads the file in blocks, exchanges each pair in place, sends the block.
bool SendFile(int fd, int file, size_t size)
{
    std::vector<char> block(kBlock);
    if (::lseek(file, 0, SEEK_SET) != 0)
        return false;
    while (size > 0) {
        const size_t want = size < kBlock ? size : kBlock;
        size_t got = 0;
        while (got < want) {
            const ssize_t n = ::read(file, block.data() + got, want - got);
            if (n <= 0)
                return false;
            got += size_t(n);
        }
        for (size_t i = 0; i + 1 < got; i += 2) {
            const char first = block[i];
            block[i] = block[i + 1];
            block[i + 1] = first;
        }
        if (!SendAll(fd, block.data(), got))
            return false;
        size -= got;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: PlainSender SCRIPT FILE ADDRESS PORT [--no-answers]\n");
        return 2;
    }
    const bool answers = !(argc > 5 && std::strcmp(argv[5], "--no-answers") == 0);
    std::FILE* script = std::fopen(argv[1], "rb");
    if (!script)
        return Fail("cannot open the script");
    const int file = ::open(argv[2], O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return Fail("cannot open the file");
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(std::atoi(argv[4])));
    if (::inet_pton(AF_INET, argv[3], &address.sin_addr) != 1)
        return Fail("bad address");

    int fd = -1;
    std::vector<char> bytes;
    char line[128];
    while (std::fgets(line, sizeof line, script)) {
        char step[16] = {};
        unsigned long long count = 0;
        if (std::sscanf(line, "%15s %llu", step, &count) < 1)
            return Fail("bad script line");
        const std::string name = step;
        if (name == "OPEN") {
            fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                return Fail("cannot connect");
            // As a printer client sends: command lines go out at once.
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        } else if (name == "SEND") {
            bytes.resize(count);
            if (std::fread(bytes.data(), 1, count, script) != count)
                return Fail("short script");
            if (!SendAll(fd, bytes.data(), count))
                return Fail("send");
        } else if (name == "FILE") {
            if (!SendFile(fd, file, count))
                return Fail("sending the file");
        } else if (name == "AWAIT") {
            if (answers && !Await(fd, count))
                return Fail("no answer");
        } else if (name == "CLOSE") {
            ::close(fd);
            fd = -1;
        } else {
            return Fail("unknown step");
        }
    }
    if (fd >= 0)
        ::close(fd);
    std::fclose(script);
    ::close(file);
    return 0;
}
