// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a 1 MiB text answer through GetPJLResponse over loopback TCP,
// against a plain recv loop reading the same bytes from the same sender and
// keeping them, as the reader must to hand the answer over: the same job.
// Target: at most 2x that baseline. The same loop dropping what it reads is
// shown for scale (what holding a fresh 1 MiB costs any program).

#include "BenchReport.h"

#include "printer/PrinterConnectionTCP.h"

#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

const QByteArray kInfoID("@PJL INFO ID\r\n");

QByteArray MakeAnswer()
{
    QByteArray text;
    text.reserve(1 << 20);
    for (int line = 0; text.size() < (1 << 20) - 64; ++line)
        text += "LINE " + QByteArray::number(line) + " abcdefghijklmnopqrstuvwxyz0123456789\r\n";
    text.resize(1 << 20, 'x');
    return kInfoID + text + "\f";
}

// Sends the whole answer to every connection it accepts, then waits for the
// reader to close.
class Sender {
public:
    explicit Sender(const QByteArray& answer) : mAnswer(answer)
    {
        mListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(mListener, 16);
        socklen_t length = sizeof address;
        ::getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length);
        mPort = ntohs(address.sin_port);
        mThread = std::thread([this] { Run(); });
    }
    ~Sender()
    {
        mStop = true;
        mThread.join();
        ::close(mListener);
    }
    uint16_t Port() const { return mPort; }

private:
    void Run()
    {
        while (!mStop) {
            pollfd entry {mListener, POLLIN, 0};
            if (::poll(&entry, 1, 10) <= 0)
                continue;
            const int fd = ::accept(mListener, nullptr, nullptr);
            qsizetype at = 0;
            while (at < mAnswer.size()) {
                const ssize_t n = ::send(fd, mAnswer.constData() + at, size_t(mAnswer.size() - at), MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                at += n;
            }
            char scrap[4096];
            while (::recv(fd, scrap, sizeof scrap, 0) > 0) {
            }
            ::close(fd);
        }
    }

    QByteArray mAnswer;
    int mListener = -1;
    uint16_t mPort = 0;
    std::atomic<bool> mStop {false};
    std::thread mThread;
};

// keep: append what arrives to a QByteArray, as any reader that hands the
// answer over must.
size_t PlainRecv(uint16_t port, qsizetype total, bool keep = false)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    static char buffer[64 * 1024];
    qsizetype got = 0;
    QByteArray kept;
    while (got < total) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        got += n;
        if (keep)
            kept.append(buffer, n);
    }
    ::close(fd);
    return size_t(got) + size_t(kept.size() & 1);
}

size_t ThroughReader(uint16_t port)
{
    PrinterConnectionTCP connection({"127.0.0.1"}, port);
    if (connection.Open() != kPrinterOK)
        return 0;
    QByteArray reply;
    const int32_t status = connection.GetPJLResponse(reply, PJLAnswer::kText);
    connection.Close();
    return status == kPrinterOK ? size_t(reply.size()) : 0;
}

struct Figures {
    double baseline, kept, reader, ratio, keptRatio;
};

Figures Measure(const Sender& sender, qsizetype total, size_t& checked)
{
    constexpr int kRepetitions = 41;
    // Warm both paths, then alternate so both meet the same machine state.
    PlainRecv(sender.Port(), total);
    ThroughReader(sender.Port());
    std::vector<double> ratios, keptRatios;
    Figures f {};
    for (int round = 0; round < 3; ++round) {
        f.baseline = MedianMicroseconds(kRepetitions, [&] { checked += PlainRecv(sender.Port(), total); });
        f.kept = MedianMicroseconds(kRepetitions, [&] { checked += PlainRecv(sender.Port(), total, true); });
        f.reader = MedianMicroseconds(kRepetitions, [&] { checked += ThroughReader(sender.Port()); });
        ratios.push_back(f.reader / f.baseline);
        keptRatios.push_back(f.reader / f.kept);
    }
    std::sort(ratios.begin(), ratios.end());
    f.ratio = ratios[1];
    f.keptRatio = Median(keptRatios);
    return f;
}

void Print(const char* title, const Figures& f)
{
    std::printf("%s\n", title);
    std::printf("  plain recv loop:                 %9.1f us\n", f.baseline);
    std::printf("  recv loop keeping the bytes:     %9.1f us\n", f.kept);
    std::printf("  GetPJLResponse:                  %9.1f us\n", f.reader);
    std::printf("  ratio reader/recv keeping bytes: %9.2f\n", f.reader / f.kept);
}

} // namespace

int main()
{
    const QByteArray answer = MakeAnswer();
    Sender sender(answer);
    size_t checked = 0;
    const Figures f = Measure(sender, answer.size(), checked);
    Print("1 MiB text answer over loopback TCP (median of 41, middle of 3 rounds)", f);
    BenchReport report;
    if (checked == 0)
        report.Failed("1 MiB text answer", "nothing read");
    report.AtMost("1 MiB text answer: GetPJLResponse / recv loop keeping the bytes", Micro(f.reader), Micro(f.kept),
                  2.0, f.keptRatio);
    report.Info("1 MiB text answer: GetPJLResponse / recv loop dropping them", Micro(f.reader), Micro(f.baseline),
                f.ratio);
    return report.Finish();
}
