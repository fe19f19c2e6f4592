// SPDX-License-Identifier: GPL-3.0-or-later
// Name lookup for IPv4 and IPv6 printers, and a real link to an IPv6
// listener on ::1.

#include "printer/transport/TcpSocket.h"
#include "printer/PrinterConnectionTCP.h"
#include "printer/PrinterStatus.h"
#include "support/LoopbackPeer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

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
        {"IPv4 in brackets", "[127.0.0.5]", AF_INET},
        {"host name", "localhost", -1}, // either family, as the resolver prefers
        {"empty", "", 0},
        {"a name in brackets is no address", "[localhost]", 0},
        {"unclosed bracket", "[::1", 0},
        {"garbage", "no such host.invalid", 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<TcpAddress> found;
        const PrinterStatus status = TcpSocket::Resolve(c.host, 9100, found);
        if (c.family == 0) {
            EXPECT_EQ(status, kPrinterLookupFailed);
            EXPECT_TRUE(found.empty());
            continue;
        }
        ASSERT_EQ(status, kPrinterOK);
        ASSERT_FALSE(found.empty());
        if (c.family > 0) {
            EXPECT_EQ(found.front().Family(), c.family);
        }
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
    LoopbackPeer listener(nullptr, 4, nullptr, "::1");
    if (!listener.Ok())
        GTEST_SKIP() << "no IPv6 on the loopback interface";
    for (const char* text : {"::1", "[::1]"}) {
        SCOPED_TRACE(text);
        PrinterConnectionTCP connection(PrinterConnectInfo {QByteArray(text)}, listener.Port());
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
    LoopbackPeer listener(nullptr, 4);
    ASSERT_TRUE(listener.Ok());
    PrinterConnectionTCP connection(PrinterConnectInfo {QByteArray("localhost")}, listener.Port());
    ASSERT_EQ(connection.Open(), kPrinterOK);
    EXPECT_EQ(listener.AcceptFamily(), AF_INET);
    connection.Close();

    // Nothing listens on that port of ::1: a refusal, at once.
    PrinterConnectionTCP refused(PrinterConnectInfo {QByteArray("::1")}, listener.Port());
    EXPECT_LT(refused.Open(), 0);
    EXPECT_EQ(refused.GetOpenCount(), 0);
}

} // namespace
