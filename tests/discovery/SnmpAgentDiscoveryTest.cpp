// SPDX-License-Identifier: GPL-3.0-or-later
// Discovery against real net-snmp agents on loopback addresses. The
// "broadcast" address setting aims the request at one agent; nothing is
// sent beyond 127.0.0.0/8.

#include "base/Bundle.h"
#include "lab/DiscoveryLab.h"
#include "printer/PrinterConnection.h"
#include "printer/PrinterStatus.h"
#include "printer/snmp/DiscoverySettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Starts real snmpd processes on loopback addresses and checks which of them printer discovery
// lists, through PrinterConnection inside this process and, in the last test, through the
// tesselctl program. A test brings up an agent with StartAgent, points discovery at it with AimAt,
// stored preferences or command options, and then compares the count and the records. The
// overrides and the preferences folder are shared by the tests in this process, so what one test
// changes there has to be undone before the next one runs.
class SnmpAgentDiscoveryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Preferences go to a folder of the test's own, before anything
        // reads them.
        sConfig = new lab::TempDir;
        ::setenv("XDG_CONFIG_HOME", sConfig->Path().c_str(), 1);
    }
    static void TearDownTestSuite()
    {
        delete sConfig;
        sConfig = nullptr;
    }

    // A skip in SetUp keeps the test body from running, so a machine without snmpd reports skipped
    // tests instead of failures.
    void SetUp() override
    {
        if (!lab::SnmpAgent::Available())
            GTEST_SKIP() << "snmpd (Debian package snmpd) is not installed";
    }
    // An aim left over would hide the stored settings that CommunityAndAimComeFromTheSettings
    // relies on.
    void TearDown() override { SetDiscoveryOverrides({}); }

    // An agent on address at a free port; the port through *port.
    std::unique_ptr<lab::SnmpAgent> StartAgent(const lab::AgentConfig& config, const char* address, uint16_t* port)
    {
        *port = lab::FreeUdpPort(address);
        std::string error;
        auto agent =
            lab::SnmpAgent::Start(config, "udp:" + std::string(address) + ":" + std::to_string(*port), {}, &error);
        // ASSERT_TRUE cannot be used in a function that returns a value; the callers assert on the
        // pointer instead.
        EXPECT_TRUE(agent) << error;
        return agent;
    }

    static void AimAt(const char* address, uint16_t port, const char* community = nullptr)
    {
        DiscoveryOverrides overrides;
        overrides.address = QString::fromLatin1(address);
        overrides.port = QString::number(port);
        // Without a community the field stays unset, which leaves the configured one in force.
        if (community)
            overrides.community = QByteArray(community);
        SetDiscoveryOverrides(overrides);
    }

    static lab::TempDir* sConfig;
};
lab::TempDir* SnmpAgentDiscoveryTest::sConfig = nullptr;

TEST_F(SnmpAgentDiscoveryTest, ListsTheAgentThatAnswersLikeAPrinter)
{
    uint16_t port = 0;
    auto agent = StartAgent({}, "127.0.0.41", &port);
    ASSERT_TRUE(agent);
    AimAt("127.0.0.41", port);

    auto discovery = PrinterConnection::CreatePrinterConnectionForDiscovery(kConnectionTCP);
    ASSERT_TRUE(discovery);
    ASSERT_EQ(discovery->GetPrinterCount(), 1);
    EXPECT_EQ(discovery->CopyPrinterName(0), QStringLiteral("Zan C9000 (127.0.0.41)"));
    PrinterConnectInfo info;
    EXPECT_EQ(discovery->GetPrinterConnectInfo(0, info), kPrinterOK);
    EXPECT_EQ(info.address, QByteArray("127.0.0.41"));

    // Past the end: no name, and the record stays as it was.
    EXPECT_TRUE(discovery->CopyPrinterName(1).isNull());
    PrinterConnectInfo untouched {QByteArray("keep")};
    EXPECT_EQ(discovery->GetPrinterConnectInfo(1, untouched), kPrinterIndexPastEnd);
    EXPECT_EQ(untouched.address, QByteArray("keep"));

    // The kept endpoint serves a second round with a fresh list.
    EXPECT_EQ(discovery->GetPrinterCount(), 1);
}

// Each case departs from the default agent in one setting, so a count of zero can be put down to
// that setting.
TEST_F(SnmpAgentDiscoveryTest, AgentsThatAreNoPrintersAreNotListed)
{
    lab::AgentConfig noVendor;
    noVendor.vendorName.reset(); // a version 1 agent answers noSuchName
    lab::AgentConfig otherDevice;
    otherDevice.sysDescr = "Linux router zan color"; // the texts match only in their own case
    lab::AgentConfig otherCommunity;
    otherCommunity.community = "secret-one";

    // config is a reference: the three configurations above must outlive the table.
    const struct {
        const char* name;
        const lab::AgentConfig& config;
        const char* address;
    } kCases[] = {
        {"lacks the vendor object", noVendor, "127.0.0.42"},
        {"description matches no configured text", otherDevice, "127.0.0.43"},
        {"answers another community only", otherCommunity, "127.0.0.44"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        uint16_t port = 0;
        // The agent belongs to this pass of the loop and is ended before the next one starts.
        auto agent = StartAgent(c.config, c.address, &port);
        ASSERT_TRUE(agent);
        AimAt(c.address, port);
        auto discovery = PrinterConnection::CreatePrinterConnectionForDiscovery(kConnectionTCP);
        EXPECT_EQ(discovery->GetPrinterCount(), 0);
        // A count of zero would also come from a request that reached nobody. The agent's log
        // tells the two apart, and WaitForOutput also finds a line that was printed before this
        // call.
        EXPECT_TRUE(agent->Process().WaitForOutput("Connection from UDP", 1s)) << "the agent never saw the request";
    }
}

// There is no AimAt at the start: address, port and community all come from the preferences file.
TEST_F(SnmpAgentDiscoveryTest, CommunityAndAimComeFromTheSettings)
{
    lab::AgentConfig config;
    config.community = "lab-community";
    uint16_t port = 0;
    auto agent = StartAgent(config, "127.0.0.45", &port);
    ASSERT_TRUE(agent);

    {
        // For this format and scope Qt looks under XDG_CONFIG_HOME, which SetUpTestSuite pointed
        // at the temporary folder, so the user's own preferences stay as they are.
        QSettings preferences(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("org.tessel.Tessel"));
        preferences.setValue(QLatin1String(kDiscoveryAddressKey), QStringLiteral("127.0.0.45"));
        preferences.setValue(QLatin1String(kDiscoveryPortKey), port);
        preferences.setValue(QLatin1String(kDiscoveryCommunityKey), QStringLiteral("lab-community"));
        preferences.sync();
    }
    auto discovery = PrinterConnection::CreatePrinterConnectionForDiscovery(kConnectionTCP);
    EXPECT_EQ(discovery->GetPrinterCount(), 1) << "stored settings";

    // One run's override replaces the stored community.
    DiscoveryOverrides overrides;
    overrides.community = QByteArray("wrong");
    SetDiscoveryOverrides(overrides);
    // The discovery object is the one made before the override. It finds nothing now, so the
    // settings are looked up at each count and not fixed when the object is created.
    EXPECT_EQ(discovery->GetPrinterCount(), 0) << "overridden community";

    // The folder serves the whole suite, and tesselctl is run on it in the next test; a stored
    // community would change what that test sees.
    QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("org.tessel.Tessel")).clear();
}

// Overrides set in this process do not reach a child process, so the aim is passed as command
// options here.
TEST_F(SnmpAgentDiscoveryTest, TesselctlDiscover)
{
    uint16_t port = 0;
    auto agent = StartAgent({}, "127.0.0.46", &port);
    ASSERT_TRUE(agent);
    const std::string tesselctl = lab::BinaryPath("tesselctl");
    const std::vector<std::string> aim = {"--broadcast", "127.0.0.46", "--port", std::to_string(port)};
    const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + sConfig->Path()};

    auto command = [&](std::vector<std::string> extra) {
        std::vector<std::string> argv = {tesselctl, "discover"};
        argv.insert(argv.end(), aim.begin(), aim.end());
        argv.insert(argv.end(), extra.begin(), extra.end());
        return lab::Run(argv, 20s, env);
    };

    const lab::CommandResult json = command({"--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json.out));
    ASSERT_TRUE(document.isObject()) << json.out;
    EXPECT_EQ(document.object().value("printers").toArray(),
              (QJsonArray {QJsonObject {{"name", "Zan C9000 (127.0.0.46)"}, {"address", "127.0.0.46"}}}));

    const lab::CommandResult plain = command({});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out, "127.0.0.46\tZan C9000 (127.0.0.46)\n");

    // Finding no printer is not an error: the exit status stays 0 and the JSON still holds an
    // empty list.
    const lab::CommandResult wrong = command({"--community", "nope", "--json"});
    EXPECT_EQ(wrong.status, 0) << wrong.err;
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(wrong.out)).object().value("printers"), QJsonArray());
    // "No printers found." on standard error alone, in the language of the
    // locale tesselctl inherits from this process.
    EXPECT_EQ(QString::fromStdString(wrong.err),
              Bundle::Main().CopyLocalizedString(QStringLiteral("CtlNoPrintersFound")) + QLatin1Char('\n'));
    EXPECT_EQ(wrong.err.find("nope"), std::string::npos) << "the community is never echoed";

    // These must be refused for their arguments alone. 70000, for one, lies above 65535, the
    // highest UDP port.
    const struct {
        const char* name;
        std::vector<std::string> argv;
        int status;
    } kBad[] = {
        {"address that is a host name", {tesselctl, "discover", "--broadcast", "printers.example"}, 1},
        {"port out of range", {tesselctl, "discover", "--port", "70000"}, 1},
        {"unknown option", {tesselctl, "discover", "--frobnicate"}, 1},
    };
    for (const auto& c : kBad) {
        SCOPED_TRACE(c.name);
        const lab::CommandResult result = lab::Run(c.argv, 20s, env);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_TRUE(result.out.empty()) << "nothing is sent or listed: " << result.out;
    }
}

} // namespace
