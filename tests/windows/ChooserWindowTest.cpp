// SPDX-License-Identifier: GPL-3.0-or-later
// The printer chooser on the offscreen platform, against real peers: snmpd
// agents and printer simulators on loopback (simulators on free addresses
// they pick; agents and the silent address on 127.0.0.160 to .169 of this
// suite's own; ::1), and the fake USB plug-in of the suite's
// program tree. Discovery is always aimed at one loopback agent; nothing is
// broadcast.

#include "ToolkitTestSupport.h"

#include "SimulatorProcess.h"
#include "base/TesselInfo.h"
#include "lab/DiscoveryLab.h"
#include "printer/Progress.h"
#include "printer/snmp/DiscoverySettings.h"
#include "toolkit/CarbonAlert.h"
#include "usb/testing/FakeUSBCommControl.h"
#include "windows/ChooserWindow.h"
#include "windows/DiscoveryBrowserStorage.h"

#include <QLabel>
#include <QLibrary>
#include <QLineEdit>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sched.h>
#include <unistd.h>

namespace {

// Each test has addresses of its own, since ctest runs them side by side and
// a printer always listens on port 9100.
constexpr char kListedHost[] = "127.0.0.160"; // an agent only: the list's printer
constexpr char kQuietHost[] = "127.0.0.169"; // nothing answers there

// The fake plug-in that the program tree's resource folder holds: the same
// library the chooser's USB connections load.
class FakeUSB {
public:
    FakeUSB() : mLibrary(Bundle::Main().PlugInPath(QStringLiteral("USBComm.so")))
    {
        Reset = reinterpret_cast<FakeUSBCommResetProc>(mLibrary.resolve("FakeUSBCommReset"));
        SetScanResult = reinterpret_cast<FakeUSBCommSetScanResultProc>(mLibrary.resolve("FakeUSBCommSetScanResult"));
        SetDevice = reinterpret_cast<FakeUSBCommSetDeviceProc>(mLibrary.resolve("FakeUSBCommSetDevice"));
        CallLog = reinterpret_cast<FakeUSBCommCallLogProc>(mLibrary.resolve("FakeUSBCommCallLog"));
    }
    bool Ok() const { return Reset && SetScanResult && SetDevice && CallLog; }
    int Scans() const { return QByteArray(CallLog()).count("Scan\n"); }

    FakeUSBCommResetProc Reset = nullptr;
    FakeUSBCommSetScanResultProc SetScanResult = nullptr;
    FakeUSBCommSetDeviceProc SetDevice = nullptr;
    FakeUSBCommCallLogProc CallLog = nullptr;

private:
    QLibrary mLibrary;
};

class ChooserWindowTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        if (!lab::SnmpAgent::Available())
            GTEST_SKIP() << "snmpd (Debian package snmpd) is not installed";
        ASSERT_TRUE(usb.Ok()) << "the program tree's plug-in is not the fake one";
        usb.Reset();
        AimDiscovery(kQuietHost, lab::FreeUdpPort(kQuietHost));
        CarbonAlert::SetResponder([this](const CarbonAlert& alert) {
            alerts.append(alert.GetMessage());
            return int16_t(1);
        });
    }
    void TearDown() override
    {
        SetDiscoveryOverrides({});
        ToolkitTest::TearDown();
    }

    // A printer's agent on host, which discovery is then aimed at.
    void StartAgent(const char* host)
    {
        const uint16_t port = lab::FreeUdpPort(host);
        std::string error;
        agent = lab::SnmpAgent::Start({}, "udp:" + std::string(host) + ":" + std::to_string(port), {}, &error);
        ASSERT_TRUE(agent) << error;
        AimDiscovery(host, port);
    }
    static void AimDiscovery(const char* host, uint16_t port)
    {
        DiscoveryOverrides overrides;
        overrides.address = QString::fromLatin1(host);
        overrides.port = QString::number(port);
        SetDiscoveryOverrides(overrides);
    }

    std::unique_ptr<ChooserWindow> Open()
    {
        return std::make_unique<ChooserWindow>(Bundle::Main(), QStringLiteral("Chooser"), QStringLiteral("Picker"),
                                               nullptr);
    }
    // The dialog's search ends by itself a second after it began.
    static void AwaitSearch(ChooserWindow& chooser)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !chooser.IsSearching(); }, 5000));
    }
    std::unique_ptr<ChooserWindow> OpenAndSearch()
    {
        auto chooser = Open();
        AwaitSearch(*chooser);
        return chooser;
    }
    static QString Note(ChooserWindow& chooser)
    {
        auto* note = chooser.GetWindowRef()->findChild<QLabel*>(QStringLiteral("networkEmpty"));
        return note && note->isVisibleTo(chooser.GetWindowRef()) ? note->text() : QString();
    }
    static QString Localised(const char* key) { return Bundle::Main().CopyLocalizedString(QLatin1String(key)); }
    static QStringList Rows(CarbonTextBrowser& list)
    {
        QStringList rows;
        QAbstractItemModel* model = list.GetView()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            rows.append(model->index(row, 0).data().toString());
        return rows;
    }
    static void SwitchTab(ChooserWindow& chooser, int tab)
    {
        // As a click on the tab does.
        chooser.GetTabs().As<QTabWidget>()->setCurrentIndex(tab - 1);
        ProcessPendingEvents();
    }
    static QSettings Preferences()
    {
        return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("org.tessel.Tessel"));
    }

    FakeUSB usb;
    QStringList alerts;
    std::unique_ptr<lab::SnmpAgent> agent;
};

TEST_F(ChooserWindowTest, FirstRunSelectsTheFirstPrinterAndTypingUnselectsIt)
{
    ASSERT_NO_FATAL_FAILURE(StartAgent(kListedHost));
    auto chooser = OpenAndSearch();
    ASSERT_TRUE(chooser->IsLoaded());
    EXPECT_EQ(chooser->GetTabs().GetValue(), 1);
    EXPECT_EQ(Rows(chooser->GetNetworkBrowser()), QStringList {QStringLiteral("Zan C9000 (127.0.0.160)")});
    EXPECT_EQ(chooser->GetNetworkBrowser().CountSelectedItems(), 1u);
    EXPECT_EQ(chooser->GetAddressField().CopyText(), QString::fromLatin1(kListedHost));
    EXPECT_TRUE(chooser->GetChooseButton().IsActive());
    // The tab titles come from the configuration.
    auto* tabs = chooser->GetTabs().As<QTabWidget>();
    const QStringList titles = TesselInfo(&Bundle::Main()).CopyJTabNames();
    ASSERT_EQ(titles.size(), 2);
    EXPECT_EQ(tabs->tabText(0), titles[0]);
    EXPECT_EQ(tabs->tabText(1), titles[1]);
    EXPECT_FALSE(titles[0].isEmpty());

    // Typing unselects the printer; the typed text is what is handed over.
    chooser->Show();
    QLineEdit* field = chooser->GetAddressField().As<QLineEdit>();
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("printer.local"));
    EXPECT_EQ(chooser->GetNetworkBrowser().CountSelectedItems(), 0u);
    EXPECT_EQ(field->text(), QStringLiteral("printer.local"));
    EXPECT_TRUE(chooser->GetChooseButton().IsActive());
    PrinterConnectInfo info;
    EXPECT_EQ(chooser->GetConnectionType(&info), kConnectionTCP);
    EXPECT_EQ(info.address, QByteArray("printer.local"));

    // Selecting the printer again replaces the typed text with its address.
    QTreeView* view = chooser->GetNetworkBrowser().GetView();
    view->selectionModel()->select(view->model()->index(0, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(field->text(), QString::fromLatin1(kListedHost));

    // Emptying the field disables Choose.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_FALSE(chooser->GetChooseButton().IsActive());
    EXPECT_TRUE(alerts.isEmpty());
}

// The dialog is there before any printer has answered: the search goes on
// from the event loop, says so under the list, and leaves the dialog to the
// user meanwhile.
TEST_F(ChooserWindowTest, TheSearchLeavesTheDialogToTheUser)
{
    SimulatorProcess printer;
    ASSERT_EQ(printer.Start(), QString());
    const QString printerHost = printer.Address();
    ASSERT_NO_FATAL_FAILURE(StartAgent(printerHost.toLatin1().constData()));
    const QString listed = QStringLiteral("Zan C9000 (%1)").arg(printerHost);

    SCOPED_TRACE("the list fills as the answer comes, within the search");
    auto chooser = Open();
    EXPECT_TRUE(chooser->IsSearching());
    EXPECT_TRUE(Rows(chooser->GetNetworkBrowser()).isEmpty());
    EXPECT_EQ(Note(*chooser), Localised("ProgressSearching"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Rows(chooser->GetNetworkBrowser()).isEmpty(); }, 5000));
    EXPECT_TRUE(chooser->IsSearching()) << "the agent answers well inside the second";
    EXPECT_EQ(chooser->GetAddressField().CopyText(), printerHost);
    AwaitSearch(*chooser);
    EXPECT_EQ(Rows(chooser->GetNetworkBrowser()), QStringList {listed});
    EXPECT_EQ(Note(*chooser), QString());

    SCOPED_TRACE("an address typed before the answer stays the choice");
    chooser = Open();
    chooser->Show();
    QLineEdit* field = chooser->GetAddressField().As<QLineEdit>();
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("printer.local"));
    AwaitSearch(*chooser);
    EXPECT_EQ(Rows(chooser->GetNetworkBrowser()), QStringList {listed});
    EXPECT_EQ(chooser->GetNetworkBrowser().CountSelectedItems(), 0u);
    EXPECT_EQ(field->text(), QStringLiteral("printer.local"));
    EXPECT_TRUE(chooser->GetChooseButton().IsActive());

    SCOPED_TRACE("OK during the search stops it and checks the printer");
    chooser = Open();
    chooser->GetAddressField().SetText(QString());
    EXPECT_FALSE(chooser->CanCloseOK());
    EXPECT_TRUE(chooser->IsSearching()) << "a refused choice leaves the search to go on";
    alerts.clear();
    chooser->GetAddressField().SetText(printerHost);
    EXPECT_TRUE(chooser->CanCloseOK());
    EXPECT_FALSE(chooser->IsSearching());
    EXPECT_TRUE(alerts.isEmpty());

    SCOPED_TRACE("another tab stops it; its list keeps what it found");
    chooser = Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Rows(chooser->GetNetworkBrowser()).isEmpty(); }, 5000));
    SwitchTab(*chooser, 2);
    EXPECT_FALSE(chooser->IsSearching());
    EXPECT_EQ(Rows(chooser->GetNetworkBrowser()), QStringList {listed});

    SCOPED_TRACE("Cancel while it searches ends the dialog at once");
    chooser = Open();
    chooser->Show();
    QTimer::singleShot(0, [&] { SendCommandToWindow(chooser.get(), kHICommandCancel); });
    EXPECT_TRUE(CarbonModalDialog::RunCarbonModalDialog(chooser.get()));
    chooser.reset();

    // The help button opens the chooser's page.
    chooser = Open();
    EXPECT_EQ(chooser->GetHelpButton().GetHelpPageName(), TesselInfo(&Bundle::Main()).GetHelpName(2));
    EXPECT_TRUE(chooser->GetHelpButton().IsValid());
}

// Enters the network namespace name for the life of the object, on this
// thread (and the threads it starts), and goes back to the one before.
class InNamespace {
public:
    explicit InNamespace(const std::string& name) : mHome(::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC))
    {
        const int target = ::open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
        mEntered = mHome >= 0 && target >= 0 && ::setns(target, CLONE_NEWNET) == 0;
        if (target >= 0)
            ::close(target);
    }
    ~InNamespace()
    {
        if (mEntered)
            ::setns(mHome, CLONE_NEWNET);
        if (mHome >= 0)
            ::close(mHome);
    }
    bool Entered() const { return mEntered; }

private:
    int mHome;
    bool mEntered = false;
};

TEST_F(ChooserWindowTest, AnotherNetworkPrinterReplacesTheAddress)
{
    // Two printers answer the real broadcast, on a bridge between network
    // namespaces of the test's own; nothing leaves them.
    if (const auto reason = lab::NamespaceLab::Unavailable())
        GTEST_SKIP() << "namespace lab unavailable: " << *reason;
    lab::NamespaceLab network;
    std::string error;
    const std::string client = network.AddHost("10.77.0.2", &error);
    ASSERT_FALSE(client.empty()) << error;
    std::vector<std::unique_ptr<lab::SnmpAgent>> agents;
    for (const char* address : {"10.77.0.11", "10.77.0.12"}) {
        const std::string host = network.AddHost(address, &error);
        ASSERT_FALSE(host.empty()) << error;
        agents.push_back(lab::SnmpAgent::Start({}, "udp:161", {"ip", "netns", "exec", host}, &error));
        ASSERT_TRUE(agents.back()) << error;
    }
    SetDiscoveryOverrides({}); // the shipped settings: 255.255.255.255, port 161

    std::unique_ptr<ChooserWindow> chooser;
    {
        InNamespace inside(client);
        ASSERT_TRUE(inside.Entered());
        chooser = Open();
    }
    // The socket stays in the namespace it was made in.
    AwaitSearch(*chooser);
    QStringList rows = Rows(chooser->GetNetworkBrowser());
    ASSERT_EQ(rows.size(), 2) << rows.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(rows, (QStringList {QStringLiteral("Zan C9000 (10.77.0.11)"), QStringLiteral("Zan C9000 (10.77.0.12)")}));
    // The first that answered is selected and fills the field.
    const QString first = chooser->GetAddressField().CopyText();
    ASSERT_TRUE(first == QStringLiteral("10.77.0.11") || first == QStringLiteral("10.77.0.12")) << first.toStdString();

    QTreeView* view = chooser->GetNetworkBrowser().GetView();
    const int other = rows[0].contains(first) ? 1 : 0;
    view->selectionModel()->select(view->model()->index(other, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const QString expected = other == 0 ? QStringLiteral("10.77.0.11") : QStringLiteral("10.77.0.12");
    EXPECT_EQ(chooser->GetAddressField().CopyText(), expected);
    EXPECT_EQ(chooser->GetNetworkBrowser().CountSelectedItems(), 1u);
    chooser.reset();
    agents.clear();
}

TEST_F(ChooserWindowTest, ChecksRaiseExactlyOneAlert)
{
    // A printer without profiles and file system, and a good one.
    SimulatorProcess poor(SimulatorProcess::kAutoAddress,
                          {QStringLiteral("--no-profiles"), QStringLiteral("--no-filesystem")});
    ASSERT_EQ(poor.Start(), QString());
    SimulatorProcess good;
    ASSERT_EQ(good.Start(), QString());
    // Ends the link once the echo is answered, within the profile question.
    SimulatorProcess dropping(SimulatorProcess::kAutoAddress, {QStringLiteral("--close-after"), QStringLiteral("60")});
    ASSERT_EQ(dropping.Start(), QString());
    const QByteArray poorHost = poor.Address().toLatin1(), goodHost = good.Address().toLatin1();
    const QByteArray droppingHost = dropping.Address().toLatin1();

    const struct {
        const char* name;
        int tab;
        const char* address;
        const char* alert; // null: accepted
    } kCases[] = {
        {"empty address, no probe", 1, "", "InvalidAddress"},
        {"blanks only", 1, "   ", "InvalidAddress"},
        {"address too long for its record", 1, nullptr, "InvalidAddress"},
        {"empty USB list", 2, "", "GeneralFailure"},
        {"nothing listens there", 1, kQuietHost, "PrinterRefused"},
        {"no profiles and no file system: only the first", 1, poorHost.constData(), "NoProfiles"},
        // Said neither yes nor no: unavailable, not a printer without profiles.
        {"drops the link during the checks", 1, droppingHost.constData(), "PrinterUnavailable"},
        {"a good printer", 1, goodHost.constData(), nullptr},
        {"a good printer on IPv6 loopback", 1, "::1", nullptr},
        {"the same in brackets", 1, "[::1]", nullptr},
    };
    SimulatorProcess ipv6(QStringLiteral("::1"));
    const QString ipv6Error = ipv6.Start();

    auto chooser = OpenAndSearch();
    EXPECT_TRUE(Rows(chooser->GetNetworkBrowser()).isEmpty());
    // An empty list says why.
    auto* note = chooser->GetWindowRef()->findChild<QLabel*>(QStringLiteral("networkEmpty"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), Localised("ChooserNoNetworkPrinter"));
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        if (QByteArray(c.address).contains("::1") && !ipv6Error.isEmpty()) {
            ADD_FAILURE() << "no simulator on ::1: " << ipv6Error.toStdString();
            continue;
        }
        alerts.clear();
        SwitchTab(*chooser, c.tab);
        // 400 characters fit the field, but their 1200 UTF-8 bytes do not fit the record.
        const QString address = c.address ? QString::fromLatin1(c.address) : QString(400, QChar(0x3042));
        chooser->GetAddressField().SetText(address);
        const bool accepted = chooser->CanCloseOK();
        EXPECT_EQ(accepted, c.alert == nullptr);
        // A title that names the printer names it as typed.
        const QString expected = c.alert ? Localised(c.alert).replace(QStringLiteral("%1"), address) : QString();
        EXPECT_EQ(alerts, c.alert ? QStringList {expected} : QStringList {});
    }
}

TEST_F(ChooserWindowTest, DoubleClickRunsTheSameChecks)
{
    // A good printer, with its agent on the same address.
    SimulatorProcess printer;
    ASSERT_EQ(printer.Start(), QString());
    ASSERT_NO_FATAL_FAILURE(StartAgent(printer.Address().toLatin1().constData()));
    auto chooser = OpenAndSearch();
    ASSERT_EQ(chooser->GetNetworkBrowser().CountSelectedItems(), 1u);
    chooser->Show();

    // The listed printer answers: a double-click ends the run as accepted.
    QTimer::singleShot(0, [&] { SendCommandToWindow(chooser.get(), kTextBrowserDoubleClicked); });
    EXPECT_FALSE(CarbonModalDialog::RunCarbonModalDialog(chooser.get()));
    EXPECT_TRUE(alerts.isEmpty());

    // An address where nothing listens keeps the dialog open with one alert.
    chooser->GetAddressField().SetText(QString::fromLatin1(kQuietHost));
    bool stillRunning = false;
    QTimer::singleShot(0, [&] {
        SendCommandToWindow(chooser.get(), kTextBrowserDoubleClicked);
        stillRunning = chooser->IsRunning();
        chooser->Cancel();
    });
    EXPECT_TRUE(CarbonModalDialog::RunCarbonModalDialog(chooser.get()));
    EXPECT_TRUE(stillRunning);
    EXPECT_EQ(alerts, QStringList {Localised("PrinterRefused").arg(QLatin1String(kQuietHost))});
}

TEST_F(ChooserWindowTest, EveryVisitToTheUSBTabScansAgain)
{
    usb.SetScanResult(2);
    usb.SetDevice(0, "usb://04b8/0202?serial=A1", "Zan Color 9000 (USB)");
    usb.SetDevice(1, "usb://04b8/0202?serial=B2", "Zan Color 7000 プロ");
    auto chooser = Open();
    EXPECT_EQ(usb.Scans(), 0) << "the network tab opens first";

    SwitchTab(*chooser, 2);
    EXPECT_EQ(usb.Scans(), 1);
    EXPECT_EQ(Rows(chooser->GetUSBBrowser()),
              (QStringList {QStringLiteral("Zan Color 7000 プロ"), QStringLiteral("Zan Color 9000 (USB)")}));
    // The first one found is selected, whatever the sorted order.
    PrinterConnectInfo info;
    EXPECT_EQ(chooser->GetConnectionType(&info), kConnectionUSB);
    EXPECT_EQ(info.address, QByteArray("usb://04b8/0202?serial=A1"));
    EXPECT_TRUE(chooser->GetChooseButton().IsActive());

    SwitchTab(*chooser, 1);
    SwitchTab(*chooser, 2);
    EXPECT_EQ(usb.Scans(), 2);

    // A printer unplugged meanwhile: the list empties and Choose goes off.
    usb.SetScanResult(0);
    SwitchTab(*chooser, 1);
    SwitchTab(*chooser, 2);
    EXPECT_TRUE(Rows(chooser->GetUSBBrowser()).isEmpty());
    EXPECT_FALSE(chooser->GetChooseButton().IsActive());
    EXPECT_FALSE(chooser->CanCloseOK());
    EXPECT_EQ(alerts, QStringList {Localised("GeneralFailure")});
}

TEST_F(ChooserWindowTest, TabAndAddressAreSavedOnCancelAndRestored)
{
    usb.SetScanResult(1);
    usb.SetDevice(0, "usb://1", "Zan USB");
    {
        auto chooser = Open();
        chooser->GetAddressField().SetText(QStringLiteral("printer.example"));
        SwitchTab(*chooser, 2);
        chooser->Show();
        QTimer::singleShot(0, [&] { SendCommandToWindow(chooser.get(), kHICommandCancel); });
        EXPECT_TRUE(CarbonModalDialog::RunCarbonModalDialog(chooser.get()));
    }
    EXPECT_EQ(Preferences().value(QStringLiteral("ChooserWindowConnectionType")).toInt(), 2);
    EXPECT_EQ(Preferences().value(QStringLiteral("ChooserWindowLastIPAddress")).toString(),
              QStringLiteral("printer.example"));

    const int scansBefore = usb.Scans();
    auto chooser = Open();
    EXPECT_EQ(chooser->GetTabs().GetValue(), 2);
    EXPECT_EQ(usb.Scans(), scansBefore + 1) << "a fresh scan when it reopens on USB";
    EXPECT_EQ(Rows(chooser->GetUSBBrowser()), QStringList {QStringLiteral("Zan USB")});
    EXPECT_EQ(chooser->GetAddressField().CopyText(), QStringLiteral("printer.example"));
}

} // namespace
