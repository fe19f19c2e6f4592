// Name lookup for IPv4 and IPv6 printers, and a real link to an IPv6
// listener on ::1.

#include "printer/PrinterConnectionTCP.h"
#include "printer/PrinterStatus.h"
#include "printer/TcpSocket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A listening socket on address (IPv4 or IPv6) at a free port.
class Listener {
public:
    explicit Listener(const char* address)
    {
        std::vector<TcpAddress> found;
        if (TcpSocket::Resolve(address, 0, found) != kPrinterOK)
            return;
        mFd = ::socket(found.front().Family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (mFd < 0 || ::bind(mFd, reinterpret_cast<const sockaddr*>(&found.front().storage), found.front().length) != 0
            || ::listen(mFd, 4) != 0) {
            Close();
            return;
        }
        sockaddr_storage bound {};
        socklen_t length = sizeof bound;
        ::getsockname(mFd, reinterpret_cast<sockaddr*>(&bound), &length);
        mPort = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                            : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    }
    ~Listener() { Close(); }

    bool Ok() const { return mFd >= 0; }
    uint16_t Port() const { return mPort; }
    // The peer's family once a connection came in within a second; 0 when none did.
    int AcceptFamily()
    {
        pollfd entry {mFd, POLLIN, 0};
        if (::poll(&entry, 1, 1000) != 1)
            return 0;
        sockaddr_storage peer {};
        socklen_t length = sizeof peer;
        const int client = ::accept(mFd, reinterpret_cast<sockaddr*>(&peer), &length);
        if (client < 0)
            return 0;
        ::close(client);
        return peer.ss_family;
    }

private:
    void Close()
    {
        if (mFd >= 0)
            ::close(mFd);
        mFd = -1;
    }
    int mFd = -1;
    uint16_t mPort = 0;
};

TEST(TcpSocketTest, ResolvesNamesAndBothKindsOfAddress)
{
    const struct {
        const char* name;
        const char* host;
        int family; // of the first address; 0: the lookup fails
    } kCases[] = {
        {"dotted IPv4", "10.0.0.7", AF_INET},
        {"IPv6 loopback", "::1", AF_INET6},
        {"IPv6 in brackets", "[::1]", AF_INET6},
        {"full IPv6 address", "[2001:db8::42]", AF_INET6},
        {"host name", "localhost", -1}, // either family, as the resolver prefers
        {"empty", "", 0},
        {"a name in brackets is no address", "[localhost]", 0},
        {"unclosed bracket", "[::1", 0},
        {"garbage", "no such host.invalid", 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<TcpAddress> found;
        const int32_t status = TcpSocket::Resolve(c.host, 9100, found);
        if (c.family == 0) {
            EXPECT_EQ(status, kPrinterLookupFailed);
            EXPECT_TRUE(found.empty());
            continue;
        }
        ASSERT_EQ(status, kPrinterOK);
        ASSERT_FALSE(found.empty());
        if (c.family > 0)
            EXPECT_EQ(found.front().Family(), c.family);
        // The port travels with every address.
        for (const TcpAddress& address : found) {
            const uint16_t port = address.Family() == AF_INET6
                ? ntohs(reinterpret_cast<const sockaddr_in6*>(&address.storage)->sin6_port)
                : ntohs(reinterpret_cast<const sockaddr_in*>(&address.storage)->sin_port);
            EXPECT_EQ(port, 9100);
        }
    }
}

TEST(TcpSocketTest, PrinterOnIPv6LoopbackConnects)
{
    Listener listener("::1");
    if (!listener.Ok())
        GTEST_SKIP() << "no IPv6 on the loopback interface";
    for (const char* text : {"::1", "[::1]"}) {
        SCOPED_TRACE(text);
        PrinterConnectionTCP connection(PrinterConnectInfo{QByteArray(text)}, listener.Port());
        ASSERT_EQ(connection.Open(), kPrinterOK);
        EXPECT_EQ(listener.AcceptFamily(), AF_INET6);
        EXPECT_EQ(connection.CopyAdditionalNameInfo(), QStringLiteral("(%1)").arg(QLatin1String(text)));
        EXPECT_EQ(connection.Close(), kPrinterOK);
    }
}

TEST(TcpSocketTest, RefusedAddressGoesOnToTheNext)
{
    // "localhost" may name ::1 before 127.0.0.1; a printer listening on
    // IPv4 alone must still be reached.
    Listener listener("127.0.0.1");
    ASSERT_TRUE(listener.Ok());
    PrinterConnectionTCP connection(PrinterConnectInfo{QByteArray("localhost")}, listener.Port());
    ASSERT_EQ(connection.Open(), kPrinterOK);
    EXPECT_EQ(listener.AcceptFamily(), AF_INET);
    connection.Close();

    // Nothing listens on that port of ::1: a refusal, at once.
    PrinterConnectionTCP refused(PrinterConnectInfo{QByteArray("::1")}, listener.Port());
    EXPECT_LT(refused.Open(), 0);
    EXPECT_EQ(refused.GetOpenCount(), 0);
}

} // namespace
