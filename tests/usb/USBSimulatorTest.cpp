// SPDX-License-Identifier: GPL-3.0-or-later
// A whole USB exchange without a USB printer: the forwarding plug-in
// (usb/testing/ForwardUSBComm.cpp) carries the printer link's bytes to the
// printer simulator on a free loopback address.

#include "printer/PrinterConnectionUSB.h"
#include "profile/ColorProfile.h"
#include "profile/ProfileList.h"
#include "support/SimulatorProcess.h"
#include "support/TestBundle.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

constexpr char kSystemProfile[] = "/usr/share/color/icc/colord/sRGB.icc";

// One simulator process on a free loopback address and port, stopped on
// destruction.
class Simulator {
public:
    explicit Simulator(const QStringList& extra = {})
        : mProcess(SimulatorProcess::kAutoAddress, QStringList {QStringLiteral("--port"), QStringLiteral("0")} + extra)
    {
        if (mProcess.Start().isEmpty())
            mEndpoint = mProcess.Address() + QLatin1Char(':') + QString::number(mProcess.Port());
    }

    // "ADDRESS:PORT", empty when it did not start.
    const QString& Endpoint() const { return mEndpoint; }
    QString StorePath(const QByteArray& printerName) const
    {
        // "1:\a\b" is kept as <store>/1/a/b.
        QString path = QString::fromUtf8(printerName);
        path.replace(QStringLiteral(":\\"), QStringLiteral("/")).replace(QLatin1Char('\\'), QLatin1Char('/'));
        return mProcess.StoreDir() + QLatin1Char('/') + path;
    }

private:
    SimulatorProcess mProcess;
    QString mEndpoint;
};

// A resource folder whose USBComm.so is the forwarding plug-in, with its
// list of simulated devices beside it.
class ForwardingFolder {
public:
    explicit ForwardingFolder(const QList<QPair<QString, QString>>& devices)
    {
        const QString plugin = mFolder.Path() + QStringLiteral("/") + QString::fromLatin1(USBCommPlugin::kFileName);
        EXPECT_TRUE(QFile::copy(QStringLiteral(FORWARD_USBCOMM_PATH), plugin));
        QFile config(mFolder.Path() + QStringLiteral("/ForwardUSBComm.conf"));
        EXPECT_TRUE(config.open(QIODevice::WriteOnly));
        for (const auto& [endpoint, name] : devices)
            config.write((endpoint + QLatin1Char('\t') + name + QLatin1Char('\n')).toUtf8());
        config.close();
        mPlugin.emplace(mFolder.Make());
    }
    USBCommPlugin& Plugin() { return *mPlugin; }

private:
    ScratchBundle mFolder;
    std::optional<USBCommPlugin> mPlugin;
};

TEST(USBSimulatorTest, ProbeListAndUpload)
{
    Simulator simulator;
    ASSERT_FALSE(simulator.Endpoint().isEmpty()) << "the simulator did not start";
    ForwardingFolder folder({{simulator.Endpoint(), QString::fromUtf8("Zan Color シミュレータ")}});

    // The chooser's enumeration.
    PrinterConnectionUSB discovery(PrinterConnectInfo {}, folder.Plugin());
    ASSERT_EQ(discovery.GetPrinterCount(), 1);
    EXPECT_EQ(discovery.CopyPrinterName(0), QString::fromUtf8("Zan Color シミュレータ"));
    PrinterConnectInfo info;
    ASSERT_EQ(discovery.GetPrinterConnectInfo(0, info), kPrinterOK);
    EXPECT_EQ(info.address, simulator.Endpoint().toUtf8());

    // The probes of the chooser and of the add flow.
    PrinterConnectionUSB printer(info, folder.Plugin());
    ASSERT_TRUE(printer.PrinterAvailable().yes());
    EXPECT_TRUE(printer.PrinterHandlesProfiles().yes());
    EXPECT_TRUE(printer.FileSystemExists().yes());
    EXPECT_TRUE(printer.CopyPrinterName().startsWith(QStringLiteral("Zan Color Simulator ")));
    const auto before = printer.GetProfileList();
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->GetCount(), 0);

    // The upload, on one open link as the add flow does it.
    ColorProfile profile {QString::fromLatin1(kSystemProfile)};
    ASSERT_TRUE(profile.IsValidFile()) << profile.GetReadFailure().toStdString();
    profile.SetZanType();
    profile.SetProfileID(5);
    profile.SetComments(QStringLiteral("over USB"));
    const QByteArray bytes = profile.GetProfileBytes();
    ASSERT_FALSE(bytes.isEmpty());

    ASSERT_EQ(printer.Connect(), kPrinterOK);
    EXPECT_EQ(printer.IsProfileIDUsed(profile.GetZanType(), 5), ProfileIDUse::kFree);
    EXPECT_EQ(printer.CreateProfileDirectories(), kPrinterOK);
    const UploadResult result =
        printer.UploadProfile(profile.GetName(), bytes, profile.GetInfoName(), profile.CopyInfoDownloadString());
    printer.Disconnect();
    EXPECT_TRUE(result.ok()) << PrinterStatusToString(result.status).toStdString();
    EXPECT_EQ(printer.GetOpenCount(), 0);
    EXPECT_EQ(printer.GetDeviceHandle(), 0);

    // Listed, and stored on the simulator exactly as the file is. The
    // listing comes first: its answer also says that the simulator has
    // dealt with everything sent before it.
    printer.Refresh();
    const auto after = printer.GetProfileList();
    ASSERT_NE(after, nullptr);
    ASSERT_EQ(after->GetCount(), 1);
    EXPECT_EQ(after->GetProfile(0)->GetProfileID(), 5u);
    EXPECT_EQ(after->GetProfile(0)->GetComments(), QStringLiteral("over USB"));
    QFile stored(simulator.StorePath(profile.GetName()));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly)) << stored.fileName().toStdString();
    EXPECT_EQ(stored.readAll(), bytes);
}

TEST(USBSimulatorTest, DevicesAreTheirOwnPrinters)
{
    // Two devices on one plug-in: each connection holds its own handle, so
    // an exchange with one never reaches the other.
    Simulator first({QStringLiteral("--model"), QStringLiteral("Zan First")});
    Simulator second({QStringLiteral("--model"), QStringLiteral("Zan Second")});
    ASSERT_FALSE(first.Endpoint().isEmpty());
    ASSERT_FALSE(second.Endpoint().isEmpty());
    ForwardingFolder folder({{first.Endpoint(), QStringLiteral("one")}, {second.Endpoint(), QStringLiteral("two")}});

    PrinterConnectionUSB one(PrinterConnectInfo {first.Endpoint().toUtf8()}, folder.Plugin());
    PrinterConnectionUSB two(PrinterConnectInfo {second.Endpoint().toUtf8()}, folder.Plugin());
    ASSERT_EQ(one.Connect(), kPrinterOK);
    ASSERT_EQ(two.Connect(), kPrinterOK);
    EXPECT_NE(one.GetDeviceHandle(), two.GetDeviceHandle());
    EXPECT_TRUE(one.CopyPrinterName().startsWith(QStringLiteral("Zan First ")));
    EXPECT_TRUE(two.CopyPrinterName().startsWith(QStringLiteral("Zan Second ")));
    one.Disconnect();
    two.Disconnect();
}

TEST(USBSimulatorTest, PrinterThatHangsUpFailsAtOnce)
{
    // A device that goes away mid-answer is a failed exchange, not a
    // 20-second wait.
    Simulator simulator({QStringLiteral("--close-after"), QStringLiteral("4")});
    ASSERT_FALSE(simulator.Endpoint().isEmpty());
    ForwardingFolder folder({{simulator.Endpoint(), QStringLiteral("Zan")}});
    PrinterConnectionUSB printer(PrinterConnectInfo {simulator.Endpoint().toUtf8()}, folder.Plugin());

    QByteArray reply;
    const int32_t status = printer.DoPJLCommand("@PJL INFO ID\r\n", &reply, PJLAnswer::kText, PJLEcho::kSkipLine);
    EXPECT_LT(status, 0);
    EXPECT_NE(status, kPrinterTimedOut);
    EXPECT_EQ(printer.GetOpenCount(), 0);
}

} // namespace
