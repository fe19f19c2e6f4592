// SPDX-License-Identifier: GPL-3.0-or-later
// Discovery by broadcast, on a bridge between network namespaces that the
// test creates: the real request to 255.255.255.255, real agents answering.
// Needs root; skips elsewhere.

#include "lab/DiscoveryLab.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(NamespaceDiscoveryTest, BroadcastListsExactlyTheMatchingPrinter)
{
    if (const auto reason = lab::NamespaceLab::Unavailable())
        GTEST_SKIP() << "namespace lab unavailable: " << *reason;
    if (!lab::SnmpAgent::Available())
        GTEST_SKIP() << "snmpd (Debian package snmpd) is not installed";

    // Declared first, so that it goes last: the agents end before their
    // namespaces are deleted.
    lab::NamespaceLab network;
    std::string error;
    const std::string client = network.AddHost("10.77.0.2", &error);
    ASSERT_FALSE(client.empty()) << error;

    lab::AgentConfig printer;
    lab::AgentConfig router;
    router.sysDescr = "LaserBox 5 network card";
    lab::AgentConfig withoutVendor;
    withoutVendor.vendorName.reset();
    const struct {
        const char* address;
        const lab::AgentConfig& config;
    } kAgents[] = {
        {"10.77.0.11", printer},
        {"10.77.0.12", router},
        {"10.77.0.13", withoutVendor},
    };
    std::vector<std::unique_ptr<lab::SnmpAgent>> agents;
    for (const auto& a : kAgents) {
        SCOPED_TRACE(a.address);
        const std::string host = network.AddHost(a.address, &error);
        ASSERT_FALSE(host.empty()) << error;
        agents.push_back(lab::SnmpAgent::Start(a.config, "udp:161", {"ip", "netns", "exec", host}, &error));
        ASSERT_TRUE(agents.back()) << error;
    }

    lab::TempDir config;
    const lab::CommandResult result =
        lab::Run({"ip", "netns", "exec", client, lab::BinaryPath("tesselctl"), "discover", "--json"}, 30s,
                 {"XDG_CONFIG_HOME=" + config.Path()});
    ASSERT_EQ(result.status, 0) << result.err;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(result.out));
    EXPECT_EQ(document.object().value("printers").toArray(),
              (QJsonArray {QJsonObject {{"name", "Zan C9000 (10.77.0.11)"}, {"address", "10.77.0.11"}}}))
        << result.out;

    // Every agent saw the one broadcast request, the listed one and the others alike.
    for (auto& agent : agents)
        EXPECT_TRUE(agent->Process().WaitForOutput("Connection from UDP: [10.77.0.2]", 2s)) << agent->Process().Out();
}

} // namespace
