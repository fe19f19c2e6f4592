// SPDX-License-Identifier: GPL-3.0-or-later
// The TCP transport against real sockets on 127.0.0.1. Waits are cut into
// poll() slices; a progress sink moves the fake clock on every slice, so the
// 20-second limits pass in a fraction of a second. The test waits on the
// peer (WaitServed, PeerRelease) instead of polling it.

#include "ScriptedTransport.h"

#include "base/Bundle.h"
#include "printer/PrinterConnectionTCP.h"
#include "printer/transport/NameLookup.h"
#include "support/ClockAdvancingSink.h"
#include "support/LoopbackPeer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const QByteArray kInfoID("@PJL INFO ID\r\n");

PrinterConnectInfo Loopback() { return {"127.0.0.1"}; }

TEST(PrinterConnectionTCPTest, ExchangeOnTheWire)
{
    QByteArray received;
    LoopbackPeer peer([&](int fd) {
        received = ReadUntil(fd, kInfoID);
        SendAll(fd, kInfoID + "MC-9\r\n\f");
        received += ReadToEnd(fd);
    });
    PrinterConnectionTCP connection(Loopback(), peer.Port());
    QByteArray reply;
    EXPECT_EQ(connection.DoPJLCommand(kInfoID, &reply, PJLAnswer::kText, PJLEcho::kSkipLine), kPrinterOK);
    EXPECT_EQ(reply, "MC-9\r\n");
    EXPECT_EQ(connection.GetOpenCount(), 0);
    // The last Close ended the stream, so the peer has all of it.
    ASSERT_TRUE(peer.WaitServed());
    EXPECT_EQ(received, Uel() + kInfoID + Uel()) << Hex(received);
}

// Tells the peer when the client has read everything and waits again, so
// that each byte the peer sends next arrives on its own.
class WaitingClient final : public ProgressSink {
public:
    WaitingClient() { SetProgressSink(this); }
    ~WaitingClient() override { SetProgressSink(nullptr); }
    void Status(const QString&) override {}
    void Busy() override
    {
        {
            const std::lock_guard<std::mutex> lock(mMutex);
            ++mWaits;
        }
        mChanged.notify_all();
    }
    void Reset() override {}
    // Blocks until the client has started one more wait than seen.
    void NextWait(int& seen)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mChanged.wait(lock, [&] { return mWaits > seen; });
        seen = mWaits;
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    int mWaits = 0;
};

TEST(PrinterConnectionTCPTest, AnAnswerThatArrivesByteByByte)
{
    WaitingClient client;
    LoopbackPeer peer([&](int fd) {
        ReadUntil(fd, kInfoID);
        SendAll(fd, kInfoID);
        int seen = 0;
        for (const char c : QByteArray("MC-9\r\n\f")) {
            client.NextWait(seen);
            SendAll(fd, QByteArray(1, c));
        }
        ReadToEnd(fd);
    });
    PrinterConnectionTCP connection(Loopback(), peer.Port());
    QByteArray reply;
    EXPECT_EQ(connection.DoPJLCommand(kInfoID, &reply, PJLAnswer::kText, PJLEcho::kSkipLine), kPrinterOK);
    EXPECT_EQ(reply, "MC-9\r\n");
}

TEST(PrinterConnectionTCPTest, NestedOpensMakeOneConnection)
{
    std::atomic<int> endsOfStream {0};
    LoopbackPeer peer([&](int fd) {
        ReadToEnd(fd);
        ++endsOfStream;
    });
    PrinterConnectionTCP connection(Loopback(), peer.Port());
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(connection.Open(), kPrinterOK);
    EXPECT_EQ(connection.Close(), kPrinterOK);
    EXPECT_EQ(connection.Close(), kPrinterOK);
    EXPECT_EQ(connection.GetOpenCount(), 1);
    // Still up: a write goes through.
    EXPECT_EQ(connection.Write("x", 1), 1);
    EXPECT_EQ(connection.Close(), kPrinterOK);
    // A Close with no open level touches nothing.
    EXPECT_EQ(connection.Close(), kPrinterOK);
    EXPECT_EQ(connection.GetOpenCount(), 0);
    ASSERT_TRUE(peer.WaitServed());
    EXPECT_EQ(peer.Accepts(), 1);
    EXPECT_EQ(endsOfStream, 1);
}

TEST(PrinterConnectionTCPTest, WithoutALinkNothingMoves)
{
    PrinterConnectionTCP connection(Loopback(), 1);
    char byte;
    EXPECT_EQ(connection.Read(&byte, 1), kPrinterNotConnected);
    EXPECT_EQ(connection.ReadThrough(&byte, 1, '\f'), kPrinterNotConnected);
    EXPECT_EQ(connection.Write("x", 1), kPrinterNotConnected);
}

TEST(PrinterConnectionTCPTest, RefusedAndUnresolvableEndpoints)
{
    // A port that nothing listens on: take one, then let it go.
    uint16_t port;
    {
        LoopbackPeer closed(nullptr);
        port = closed.Port();
    }
    PrinterConnectionTCP refused(Loopback(), port);
    EXPECT_EQ(refused.Open(), kPrinterConnectionRefused);
    EXPECT_EQ(refused.GetOpenCount(), 0);

    for (const QByteArray& address : {QByteArray(), QByteArray("127.0.0.1\0x", 11)}) {
        PrinterConnectionTCP unresolvable({address}, port);
        EXPECT_EQ(unresolvable.Open(), kPrinterLookupFailed);
        EXPECT_EQ(unresolvable.GetOpenCount(), 0);
    }

    // Nothing listens on port 9100 of this loopback address either; the factory
    // gives nothing, and says why.
    PrinterStatus failure = kPrinterOK;
    EXPECT_EQ(PrinterConnection::CreatePrinterConnection(kConnectionTCP, {"127.1.2.3"}, &failure), nullptr);
    EXPECT_EQ(failure, kPrinterConnectionRefused);
    EXPECT_EQ(PrinterConnection::CreatePrinterConnection(kConnectionTCP, {"printer.invalid"}, &failure), nullptr);
    EXPECT_EQ(failure, kPrinterLookupFailed);
}

TEST(PrinterConnectionTCPTest, ACancelFromAnotherThreadEndsTheWait)
{
    PeerRelease done;
    PrinterConnectionTCP* waiting = nullptr;
    LoopbackPeer peer(
        [&](int fd) {
            ReadUntil(fd, kInfoID);
            waiting->Cancel(); // from the peer's thread, while the client waits
            done.Wait();
        },
        8, &done);
    FakeTickClock clock; // never moves: only the cancel can end the wait
    PrinterConnectionTCP connection(Loopback(), peer.Port());
    waiting = &connection;
    QByteArray reply;
    EXPECT_EQ(connection.DoPJLCommand(kInfoID, &reply, PJLAnswer::kText, PJLEcho::kSkipLine), kPrinterCancelled);
    EXPECT_EQ(connection.GetOpenCount(), 0);
    EXPECT_FALSE(connection.IsCancelled()) << "the sequence it stopped is over";
    done.Set();
}

// Resolves nothing until released, as a name server that does not answer.
struct StuckNameServer {
    std::shared_ptr<PeerRelease> release = std::make_shared<PeerRelease>();
    std::shared_ptr<std::atomic<int>> asked = std::make_shared<std::atomic<int>>(0);

    NameLookup::Resolver Resolver() const
    {
        return [release = release, asked = asked](const char*, uint16_t, std::vector<TcpAddress>&) {
            ++*asked;
            release->Wait();
            return kPrinterLookupFailed;
        };
    }
    ~StuckNameServer() { release->Set(); }
};

TEST(PrinterConnectionTCPTest, ALookupThatHangsEndsWithTheTimeOutOrACancel)
{
    const struct {
        const char* name;
        bool cancel;
        PrinterStatus status;
    } kCases[] = {
        {"the time-out runs out", false, kPrinterLookupFailed},
        {"cancelled", true, kPrinterCancelled},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        FakeTickClock clock;
        StuckNameServer nameServer;
        PrinterConnectionTCP connection({"printer.example"}, 1);
        connection.SetResolverForTesting(nameServer.Resolver());
        connection.SetTimeoutTicks(120);
        std::unique_ptr<ProgressSink> sink;
        struct CancelOnBusy final : ProgressSink {
            PrinterConnection& connection;
            explicit CancelOnBusy(PrinterConnection& c) : connection(c) { SetProgressSink(this); }
            ~CancelOnBusy() override { SetProgressSink(nullptr); }
            void Status(const QString&) override {}
            void Busy() override { connection.Cancel(); }
            void Reset() override {}
        };
        if (c.cancel)
            sink = std::make_unique<CancelOnBusy>(connection);
        else
            sink = std::make_unique<ClockAdvancingSink>(clock, 30);
        EXPECT_EQ(connection.Open(), c.status);
        EXPECT_EQ(connection.GetOpenCount(), 0);
        EXPECT_EQ(*nameServer.asked, 1) << "a host name goes to the name service";
    }
}

TEST(PrinterConnectionTCPTest, NumericAddressesNeverAskTheNameService)
{
    StuckNameServer nameServer;
    LoopbackPeer peer([](int fd) { ReadToEnd(fd); });
    PrinterConnectionTCP connection(Loopback(), peer.Port());
    connection.SetResolverForTesting(nameServer.Resolver());
    EXPECT_EQ(connection.Open(), kPrinterOK);
    connection.Close();
    EXPECT_EQ(*nameServer.asked, 0);
}

TEST(PrinterConnectionTCPTest, UnansweredConnectTimesOut)
{
    // A listener whose queue is full drops new connection requests, so the
    // connect neither succeeds nor fails.
    LoopbackPeer full(nullptr, 0);
    std::vector<int> waiting;
    for (int i = 0; i < 4; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(full.Port());
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        waiting.push_back(fd);
    }
    // Once one of them is connected the queue is full.
    std::vector<pollfd> entries;
    for (const int fd : waiting)
        entries.push_back({fd, POLLOUT, 0});
    ASSERT_GT(::poll(entries.data(), entries.size(), 10000), 0);

    FakeTickClock clock;
    ClockAdvancingSink sink(clock, 60);
    PrinterConnectionTCP connection(Loopback(), full.Port());
    const uint32_t start = clock.Ticks();
    EXPECT_EQ(connection.Open(), kPrinterTimedOut);
    EXPECT_EQ(connection.GetOpenCount(), 0);
    EXPECT_GE(TicksSince(start, clock.Ticks()), 1200);
    EXPECT_LE(TicksSince(start, clock.Ticks()), 1260);
    for (const int fd : waiting)
        ::close(fd);
}

TEST(PrinterConnectionTCPTest, SilentPrinterTimesOut)
{
    PeerRelease done;
    LoopbackPeer peer(
        [&](int fd) {
            ReadUntil(fd, kInfoID);
            SendAll(fd, kInfoID + "PART");
            done.Wait();
        },
        8, &done);
    FakeTickClock clock;
    ClockAdvancingSink sink(clock, 60);
    PrinterConnectionTCP connection(Loopback(), peer.Port());
    QByteArray reply;
    EXPECT_EQ(connection.DoPJLCommand(kInfoID, &reply, PJLAnswer::kText, PJLEcho::kSkipLine), kPrinterTimedOut);
    EXPECT_EQ(reply, "PART");
    done.Set();
}

TEST(PrinterConnectionTCPTest, APrinterThatClosesEndsTheWaitAtOnce)
{
    LoopbackPeer peer([&](int fd) {
        ReadUntil(fd, kInfoID);
        SendAll(fd, kInfoID + "PART");
    });
    FakeTickClock clock;
    ClockAdvancingSink sink(clock, 1);
    PrinterConnectionTCP connection(Loopback(), peer.Port());
    QByteArray reply;
    const uint32_t start = clock.Ticks();
    EXPECT_EQ(connection.DoPJLCommand(kInfoID, &reply, PJLAnswer::kText, PJLEcho::kSkipLine), kPrinterClosedByPeer);
    EXPECT_EQ(reply, "PART");
    EXPECT_LT(TicksSince(start, clock.Ticks()), 1200);
}

TEST(PrinterConnectionTCPTest, BytesAfterTheFormFeedWaitForTheNextAnswer)
{
    // One segment carries an answer and stale bytes; on one open link the
    // next probe must skip the stale bytes to find its own echo.
    const QByteArray echo("@PJL ECHO Morvane ICC Profile Downloader 1000\r\n");
    LoopbackPeer peer([&](int fd) {
        ReadUntil(fd, kInfoID);
        SendAll(fd, kInfoID + "MC-9\r\n\f@PJL ECHO Morvane ICC Profile Downloader 999\r\n\f");
        ReadUntil(fd, echo);
        SendAll(fd, echo + "\f");
        ReadToEnd(fd);
    });
    FakeTickClock clock(1000);
    PrinterConnectionTCP connection(Loopback(), peer.Port());
    ASSERT_EQ(connection.Connect(), kPrinterOK);
    EXPECT_EQ(connection.PJLPrinterModelName(), kPrinterOK);
    EXPECT_EQ(connection.GetModelName(), "MC-9");
    EXPECT_TRUE(connection.PrinterAvailable().yes());
    connection.Disconnect();
    EXPECT_EQ(peer.Accepts(), 1);

    // The display name: model, the transport, the address, in the language's order.
    const Bundle& bundle = Bundle::Main();
    EXPECT_EQ(connection.CopyPrinterName(),
              bundle.CopyLocalizedString("PrinterNameFormat")
                  .arg(QStringLiteral("MC-9"), bundle.CopyLocalizedString("TCP"), QStringLiteral("(127.0.0.1)")));
}

TEST(PrinterConnectionTCPTest, WhatWaitsBeforeACommandIsNeverItsAnswer)
{
    // A status block and an old answer arrive as the link opens; the
    // command's own answer comes only after the command.
    PeerRelease sent;
    LoopbackPeer peer(
        [&](int fd) {
            SendAll(fd, "@PJL USTATUS DEVICE\r\nCODE=10001\r\n\f" + kInfoID + "CODE=10001\r\n\f");
            sent.Set();
            ReadUntil(fd, kInfoID);
            SendAll(fd, kInfoID + "MC-9\r\n\f");
            ReadToEnd(fd);
        },
        8, &sent);
    PrinterConnectionTCP connection(Loopback(), peer.Port());
    ASSERT_EQ(connection.Connect(), kPrinterOK);
    // Loopback delivers on send: once sent, the bytes wait at this end.
    sent.Wait();
    EXPECT_EQ(connection.PJLPrinterModelName(), kPrinterOK);
    EXPECT_EQ(connection.GetModelName(), "MC-9");
    connection.Disconnect();
}

TEST(PrinterConnectionTCPTest, LargeWritesSendEveryByte)
{
    QByteArray data(8 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char(i * 7 + (i >> 13));
    QByteArray received;
    LoopbackPeer peer([&](int fd) { received = ReadToEnd(fd); });
    PrinterConnectionTCP connection(Loopback(), peer.Port());
    ASSERT_EQ(connection.Open(), kPrinterOK);
    EXPECT_EQ(connection.Write(data.constData(), uint32_t(data.size())), int32_t(data.size()));
    connection.Close();
    ASSERT_TRUE(peer.WaitServed());
    EXPECT_TRUE(received == data);
}

TEST(PrinterConnectionTCPTest, APrinterThatStopsTakingBytesEndsTheSend)
{
    PeerRelease done;
    LoopbackPeer peer([&](int) { done.Wait(); }, 8, &done);
    FakeTickClock clock;
    ClockAdvancingSink sink(clock, 60);
    PrinterConnectionTCP connection(Loopback(), peer.Port());
    ASSERT_EQ(connection.Open(), kPrinterOK);
    const QByteArray data(64 * 1024 * 1024, 'x');
    EXPECT_EQ(connection.Write(data.constData(), uint32_t(data.size())), kPrinterTimedOut);
    connection.Close();
    done.Set();
}

TEST(PrinterConnectionTCPTest, ACancelledUploadResetsTheLinkSoTheRestNeverReachesThePrinter)
{
    // The printer reads only after the cancel, as a slow one would; an
    // orderly close would hand it all the kernel still held of the upload.
    PeerRelease cancelled;
    qsizetype received = 0;
    int ending = 0;
    LoopbackPeer peer(
        [&](int fd) {
            cancelled.Wait();
            char buffer[65536];
            ssize_t n;
            while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
                received += n;
            ending = n < 0 ? errno : 0;
        },
        8, &cancelled);
    FakeTickClock clock;
    PrinterConnectionTCP connection(Loopback(), peer.Port());
    struct CancelOnBusy final : ProgressSink {
        PrinterConnection& connection;
        explicit CancelOnBusy(PrinterConnection& c) : connection(c) { SetProgressSink(this); }
        ~CancelOnBusy() override { SetProgressSink(nullptr); }
        void Status(const QString&) override {}
        void Busy() override { connection.Cancel(); }
        void Reset() override {}
    } sink(connection);
    const QByteArray profile(64 * 1024 * 1024, 'x');
    EXPECT_EQ(connection.PJLDownload("0:\\Profiles\\rgb\\5_Pro_icc", profile), kPrinterCancelled);
    cancelled.Set();
    ASSERT_TRUE(peer.WaitServed());
    EXPECT_EQ(ending, ECONNRESET) << "the link ends in a reset, not in order";
    EXPECT_LT(received, profile.size());
}

} // namespace
