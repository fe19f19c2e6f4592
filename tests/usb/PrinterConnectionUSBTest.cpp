// SPDX-License-Identifier: GPL-3.0-or-later
// The USB transport against the fake plug-in (usb/testing/FakeUSBComm.cpp),
// copied into a scratch resource folder of each test, so every test starts
// with a fresh plug-in of its own.

#include "printer/PrinterConnectionUSB.h"
#include "support/TestBundle.h"
#include "usb/testing/FakeUSBCommControl.h"

#include <QFile>
#include <QLibrary>
#include <gtest/gtest.h>

#include <functional>

#include <optional>

namespace {

// Runs PrinterConnectionUSB against a fake plug-in library: a test scripts the fake's answers,
// calls the connection, then checks the returned statuses, the fake's call log and the bytes it
// was sent. FakePluginFolder puts a plug-in file into a scratch folder and reaches it in two ways,
// through the USBCommPlugin under test and through control functions resolved from the same file.
// Tests on the fixture get one complete plug-in and one connection. The later ones build their own
// folders to try plug-ins that are missing, incomplete or not a library.
const QByteArray kAddress = "usb://04b8/0202?serial=X1234";

// What the folder holds at the start: a full plug-in, one that lacks Write but still exports the
// control functions, no file at all, or a file that cannot be loaded.
enum class PluginKind { kComplete, kWithoutWrite, kNone, kNotALibrary };

// The control functions are resolved from the very file that the plug-in object loads, so both
// work on one library instance: what a test scripts is what the connection meets.
class FakePluginFolder {
public:
    explicit FakePluginFolder(PluginKind kind)
    {
        const QString target = mFolder.Path() + QStringLiteral("/") + QString::fromLatin1(USBCommPlugin::kFileName);
        switch (kind) {
        case PluginKind::kComplete: Install(QStringLiteral(FAKE_USBCOMM_PATH), target); break;
        case PluginKind::kWithoutWrite: Install(QStringLiteral(FAKE_USBCOMM_NO_WRITE_PATH), target); break;
        case PluginKind::kNone: break;
        case PluginKind::kNotALibrary: WriteGarbage(target); break;
        }
        // This only names the file; QLibrary loads it at the first resolve, so nothing is loaded
        // here for kNone and kNotALibrary.
        mControls.setFileName(target);
        // The optional delays construction of the plug-in object until the file is in place.
        mPlugin.emplace(mFolder.Make());
        // For the other two kinds there is nothing to resolve, and the function pointers stay
        // null.
        if (kind == PluginKind::kComplete || kind == PluginKind::kWithoutWrite) {
            Reset = Resolve<FakeUSBCommResetProc>("FakeUSBCommReset");
            SetScanResult = Resolve<FakeUSBCommSetScanResultProc>("FakeUSBCommSetScanResult");
            SetDevice = Resolve<FakeUSBCommSetDeviceProc>("FakeUSBCommSetDevice");
            SetOpenStatus = Resolve<FakeUSBCommSetOpenStatusProc>("FakeUSBCommSetOpenStatus");
            SetCloseStatus = Resolve<FakeUSBCommSetCloseStatusProc>("FakeUSBCommSetCloseStatus");
            QueueRead = Resolve<FakeUSBCommQueueReadProc>("FakeUSBCommQueueRead");
            SetReadStatus = Resolve<FakeUSBCommSetReadStatusProc>("FakeUSBCommSetReadStatus");
            SetWriteStatus = Resolve<FakeUSBCommSetWriteStatusProc>("FakeUSBCommSetWriteStatus");
            CallLogProc = Resolve<FakeUSBCommCallLogProc>("FakeUSBCommCallLog");
            ReadCount = Resolve<FakeUSBCommReadCountProc>("FakeUSBCommReadCount");
            WrittenProc = Resolve<FakeUSBCommWrittenProc>("FakeUSBCommWritten");
        }
    }

    USBCommPlugin& Plugin() { return *mPlugin; }
    QString Folder() const { return mFolder.Path(); }

    // Gives an empty log when the control functions were not resolved, so tests of unusable
    // plug-ins can compare it without a check of their own.
    QByteArray CallLog() const { return CallLogProc ? QByteArray(CallLogProc()) : QByteArray(); }
    // Needs a kind whose control functions were resolved. The copy goes by length, so zero bytes
    // in the written data are kept.
    QByteArray Written() const
    {
        uint32_t length = 0;
        const void* bytes = WrittenProc(&length);
        return QByteArray(static_cast<const char*>(bytes), static_cast<qsizetype>(length));
    }

    // Public pointers, so that a test calls them like methods. Where the kind may vary, test one
    // for null first, as EveryOperationFails does.
    FakeUSBCommResetProc Reset = nullptr;
    FakeUSBCommSetScanResultProc SetScanResult = nullptr;
    FakeUSBCommSetDeviceProc SetDevice = nullptr;
    FakeUSBCommSetOpenStatusProc SetOpenStatus = nullptr;
    FakeUSBCommSetCloseStatusProc SetCloseStatus = nullptr;
    FakeUSBCommQueueReadProc QueueRead = nullptr;
    FakeUSBCommSetReadStatusProc SetReadStatus = nullptr;
    FakeUSBCommSetWriteStatusProc SetWriteStatus = nullptr;
    FakeUSBCommCallLogProc CallLogProc = nullptr;
    FakeUSBCommReadCountProc ReadCount = nullptr;
    FakeUSBCommWrittenProc WrittenProc = nullptr;

    // Static and public so that a test can also put a plug-in in place later. QFile::copy does not
    // overwrite, so an existing target must be removed first.
    static void Install(const QString& source, const QString& target)
    {
        // A copy, not a link: a distinct file is a distinct library instance.
        ASSERT_TRUE(QFile::copy(source, target)) << source.toStdString();
    }
    // Leaves a file that exists but cannot be loaded, which has to be reported as unusable rather
    // than missing.
    static void WriteGarbage(const QString& target)
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a shared library");
    }

private:
    template <typename Proc>
    Proc Resolve(const char* name)
    {
        auto proc = reinterpret_cast<Proc>(mControls.resolve(name));
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
        // function has to return one.
        EXPECT_NE(proc, nullptr) << name << ": " << mControls.errorString().toStdString();
        return proc;
    }

    // Declared first and so destroyed last: the folder outlives the library handle and the plug-in
    // object that refer to it.
    ScratchBundle mFolder;
    QLibrary mControls;
    std::optional<USBCommPlugin> mPlugin;
};

class PrinterConnectionUSBTest : public testing::Test {
protected:
    // Must stay ahead of mConnection, which is built with a reference to this folder's plug-in and
    // has to be destroyed before it.
    FakePluginFolder mFake {PluginKind::kComplete};
    PrinterConnectionUSB mConnection {PrinterConnectInfo {kAddress}, mFake.Plugin()};
};

TEST_F(PrinterConnectionUSBTest, Enumeration)
{
    mFake.SetScanResult(3);
    mFake.SetDevice(0, "usb://04b8/0202?serial=A", "Zan Color 9000");
    mFake.SetDevice(1, "usb://04b8/0203?port=1-2", "Zän カラー 9000");
    // A device without address or name still counts: the scan reports 3, and index 2 gives a null
    // name and kPrinterIndexPastEnd.
    mFake.SetDevice(2, nullptr, nullptr);

    ASSERT_EQ(mConnection.GetPrinterCount(), 3);
    EXPECT_EQ(mConnection.CopyPrinterName(0), QStringLiteral("Zan Color 9000"));
    EXPECT_EQ(mConnection.CopyPrinterName(1), QString::fromUtf8("Zän カラー 9000"));
    EXPECT_TRUE(mConnection.CopyPrinterName(2).isNull());

    PrinterConnectInfo info;
    EXPECT_EQ(mConnection.GetPrinterConnectInfo(1, info), kPrinterOK);
    EXPECT_EQ(info.address, "usb://04b8/0203?port=1-2");
    // No address for that index: the record keeps what it held.
    EXPECT_EQ(mConnection.GetPrinterConnectInfo(2, info), kPrinterIndexPastEnd);
    EXPECT_EQ(info.address, "usb://04b8/0203?port=1-2");

    // Every count is a fresh scan.
    mConnection.GetPrinterCount();
    // One scan for each GetPrinterCount call; the name and address queries in between added none.
    EXPECT_EQ(mFake.CallLog().count("Scan\n"), 2);
}

TEST_F(PrinterConnectionUSBTest, FailedScanCountsNoPrinter)
{
    // A negative scan result is an error code, which must not come out as a count.
    mFake.SetScanResult(-5);
    EXPECT_EQ(mConnection.GetPrinterCount(), 0);
}

TEST_F(PrinterConnectionUSBTest, NestedOpenReachesThePluginOnce)
{
    ASSERT_EQ(mConnection.Open(), 0);
    ASSERT_EQ(mConnection.Open(), 0);
    EXPECT_EQ(mConnection.GetOpenCount(), 2);
    EXPECT_EQ(mConnection.GetDeviceHandle(), kFakeUSBCommHandle);
    // A nested Close succeeds, as on every transport.
    EXPECT_EQ(mConnection.Close(), 0);
    // Checked between the two Close calls, so that a Close reaching the plug-in too early would
    // show in the log.
    EXPECT_EQ(mFake.CallLog(), "Open " + kAddress + "\n");
    EXPECT_EQ(mConnection.Close(), 0);
    EXPECT_EQ(mFake.CallLog(), "Open " + kAddress + "\nClose 7\n");
    EXPECT_EQ(mConnection.GetOpenCount(), 0);
    EXPECT_EQ(mConnection.GetDeviceHandle(), 0);
}

TEST_F(PrinterConnectionUSBTest, CloseWithoutOpenLeavesTheConnectionUsable)
{
    // A failed Connect followed by its Disconnect must not leave -1 behind.
    EXPECT_EQ(mConnection.Close(), 0);
    // With the count at -1, the next Open would only bring it back to 0; the 1 expected below
    // shows that it starts from zero.
    EXPECT_EQ(mConnection.GetOpenCount(), 0);
    EXPECT_EQ(mFake.CallLog(), "");
    ASSERT_EQ(mConnection.Open(), 0);
    EXPECT_EQ(mConnection.GetOpenCount(), 1);
    EXPECT_EQ(mFake.CallLog(), "Open " + kAddress + "\n");
}

TEST_F(PrinterConnectionUSBTest, FailedOpen)
{
    // A failed Open must not raise the count or leave a handle. Read and Write are then refused
    // before they reach the plug-in, which the read count of 0 and the single log line confirm.
    mFake.SetOpenStatus(kUSBCommNoDevice);
    EXPECT_EQ(mConnection.Open(), kPrinterNoDevice);
    EXPECT_EQ(mConnection.GetOpenCount(), 0);
    EXPECT_EQ(mConnection.GetDeviceHandle(), 0);
    char byte = 0;
    EXPECT_EQ(mConnection.Read(&byte, 1), kPrinterNotConnected);
    EXPECT_EQ(mConnection.Write("x", 1), kPrinterNotConnected);
    EXPECT_EQ(mFake.ReadCount(), 0u);
    EXPECT_EQ(mFake.CallLog(), "Open " + kAddress + "\n");
}

TEST_F(PrinterConnectionUSBTest, FailedPluginCloseKeepsTheHandle)
{
    ASSERT_EQ(mConnection.Open(), 0);
    // The plug-in's failure is passed on and the count still drops to 0, but the handle is not
    // cleared as it is after a successful Close.
    mFake.SetCloseStatus(kUSBCommPipe);
    EXPECT_EQ(mConnection.Close(), kPrinterIOError);
    EXPECT_EQ(mConnection.GetOpenCount(), 0);
    EXPECT_EQ(mConnection.GetDeviceHandle(), kFakeUSBCommHandle);
}

TEST_F(PrinterConnectionUSBTest, ReadAndWriteGoToTheOpenDevice)
{
    char buffer[8] = {};
    EXPECT_EQ(mConnection.Read(buffer, sizeof buffer), kPrinterNotConnected);
    EXPECT_EQ(mConnection.Write("x", 1), kPrinterNotConnected);
    EXPECT_EQ(mFake.ReadCount(), 0u);

    ASSERT_EQ(mConnection.Open(), 0);
    // The three queued bytes come out across several reads: two for the buffer limit of 2, then
    // the one left over, then 0, which means that nothing is waiting and is not an error.
    mFake.QueueRead("abc", 3);
    EXPECT_EQ(mConnection.Read(buffer, 2), 2);
    EXPECT_EQ(QByteArray(buffer, 2), "ab");
    EXPECT_EQ(mConnection.Read(buffer, sizeof buffer), 1);
    EXPECT_EQ(mConnection.Read(buffer, sizeof buffer), 0);
    EXPECT_EQ(mConnection.Write("hello", 5), 5);
    EXPECT_EQ(mFake.Written(), "hello");
}

TEST_F(PrinterConnectionUSBTest, DestroyedWhileOpenClosesTheDevice)
{
    // A folder of its own, with the connection in an inner scope, so that the destructor has run
    // before the log is read.
    FakePluginFolder fake(PluginKind::kComplete);
    {
        PrinterConnectionUSB connection(PrinterConnectInfo {kAddress}, fake.Plugin());
        ASSERT_EQ(connection.Open(), 0);
    }
    EXPECT_EQ(fake.CallLog(), "Open " + kAddress + "\nClose 7\n");
}

// No plug-in number leaves the transport as it came: libusb's -1 (an I/O
// error) would read as kPrinterBadKind, -4 as nothing at all.
TEST_F(PrinterConnectionUSBTest, PluginStatusesBecomeNamedStatuses)
{
    // Several plug-in codes share one status, such as no device and not found, and a number
    // outside the known set becomes kPrinterIOError.
    const struct {
        const char* name;
        int32_t plugin;
        PrinterStatus status;
    } kCases[] = {
        {"I/O error", kUSBCommIOError, kPrinterIOError},
        {"invalid parameter", kUSBCommInvalidParam, kPrinterBadDeviceRequest},
        {"access denied", kUSBCommAccess, kPrinterAccessDenied},
        {"no device", kUSBCommNoDevice, kPrinterNoDevice},
        {"not found", kUSBCommNotFound, kPrinterNoDevice},
        {"busy", kUSBCommBusy, kPrinterDeviceBusy},
        {"time-out", kUSBCommTimeout, kPrinterTimedOut},
        {"overflow", kUSBCommOverflow, kPrinterIOError},
        {"halted endpoint", kUSBCommPipe, kPrinterIOError},
        {"interrupted", kUSBCommInterrupted, kPrinterIOError},
        {"no memory", kUSBCommNoMemory, kPrinterSystemError},
        {"not supported", kUSBCommNotSupported, kPrinterSystemError},
        {"other", kUSBCommOther, kPrinterIOError},
        {"a number libusb does not have", -1000, kPrinterIOError},
        // Open and Close return statuses only; Write must send all it took.
        {"a positive number", 3, kPrinterIOError},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // One plug-in and one connection serve the whole table, so each case starts with a reset
        // and has to end with the connection closed.
        mFake.Reset();
        mFake.SetOpenStatus(c.plugin);
        EXPECT_EQ(mConnection.Open(), c.status);
        EXPECT_EQ(mConnection.GetOpenCount(), 0);

        mFake.SetOpenStatus(kUSBCommOK);
        ASSERT_EQ(mConnection.Open(), kPrinterOK);
        char buffer[8];
        // For Read a positive number is a byte count, so the case with 3 is left out here. For
        // Write it means that only 3 of the 5 bytes went out, which is an error.
        if (c.plugin < 0) {
            mFake.SetReadStatus(c.plugin);
            EXPECT_EQ(mConnection.Read(buffer, sizeof buffer), c.status);
        }
        mFake.SetWriteStatus(c.plugin);
        EXPECT_EQ(mConnection.Write("hello", 5), c.status);
        mFake.SetCloseStatus(c.plugin);
        EXPECT_EQ(mConnection.Close(), c.status);
        // The failed Close has already brought the count to 0. One clean Open and Close leaves the
        // connection closed before the next case.
        mFake.SetCloseStatus(kUSBCommOK);
        mConnection.Open();
        ASSERT_EQ(mConnection.Close(), kPrinterOK);
    }
}

// A printer on the fake plug-in that answers once the command went out.
class AnsweringTransport final : public USBTransport {
public:
    using USBTransport::USBTransport;
    // Called after the bytes went to the plug-in, so an answer queued here cannot be there before
    // its command. It may stay unset.
    std::function<void(const QByteArray&)> onWrite;
    int32_t Write(const char* buffer, uint32_t length) override
    {
        const int32_t status = USBTransport::Write(buffer, length);
        if (onWrite)
            onWrite(QByteArray(buffer, length));
        return status;
    }
};

TEST_F(PrinterConnectionUSBTest, ExchangeThroughThePlugin)
{
    // The printer link's own framing over this transport: UEL, command,
    // answer, UEL, on one plug-in Open; what waited before the command is
    // no part of its answer.
    const QByteArray command = "@PJL INFO ID\r\n";
    // The reply expected below is this without its first line, the echo of the command, and
    // without the closing form feed.
    const QByteArray answer = "@PJL INFO ID\r\n\"Zan Color 9000\"\r\n\f";
    const QByteArray stale = "@PJL INFO ID\r\nCODE=10001\r\n\f";
    auto transport = std::make_unique<AnsweringTransport>(PrinterConnectInfo {kAddress}, mFake.Plugin());
    // Taken before the pointer is moved into the connection. The move changes only the owner, so
    // the reference stays valid as long as the connection lives.
    AnsweringTransport& answering = *transport;
    PrinterConnectionUSB connection(std::move(transport), PrinterConnectInfo {kAddress}, mFake.Plugin());
    answering.onWrite = [&](const QByteArray& written) {
        // endsWith matches whether or not the UEL is sent in the same write as the command; the
        // closing UEL does not match, so it queues no second answer.
        if (written.endsWith(command))
            mFake.QueueRead(answer.constData(), static_cast<uint32_t>(answer.size()));
    };
    // Waiting before the command is sent. If the exchange did not discard it, CODE=10001 would
    // turn up in the reply.
    mFake.QueueRead(stale.constData(), static_cast<uint32_t>(stale.size()));
    QByteArray reply;
    EXPECT_EQ(connection.DoPJLCommand(command, &reply, PJLAnswer::kText, PJLEcho::kSkipLine), kPrinterOK);
    EXPECT_EQ(reply, "\"Zan Color 9000\"\r\n");
    const QByteArray uel = "\x1b%-12345X";
    EXPECT_EQ(mFake.Written(), uel + command + uel);
    // DoPJLCommand opens and closes the connection itself: no Open was made here, and the count is
    // 0 again afterwards.
    EXPECT_EQ(mFake.CallLog().count("Open "), 1);
    EXPECT_EQ(mFake.CallLog().count("Close "), 1);
    EXPECT_EQ(connection.GetOpenCount(), 0);
}

// Whatever is wrong with the plug-in, nothing may call into it and every
// operation fails as "no USB printers".
TEST(PrinterConnectionUSBTestUnusablePlugin, EveryOperationFails)
{
    const struct {
        const char* name;
        PluginKind kind;
        PrinterStatus status;
    } kCases[] = {
        {"no plug-in in the folder", PluginKind::kNone, kPrinterPluginMissing},
        {"plug-in without Write", PluginKind::kWithoutWrite, kPrinterPluginUnusable},
        {"file that is not a library", PluginKind::kNotALibrary, kPrinterPluginUnusable},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        FakePluginFolder fake(c.kind);
        // Only the plug-in without Write has control functions. It is given one printer, so the
        // count of 0 below shows that it was not asked, not that it had none to report.
        if (fake.SetScanResult) {
            fake.SetScanResult(1);
            fake.SetDevice(0, kAddress.constData(), "Zan");
        }
        PrinterConnectionUSB connection(PrinterConnectInfo {kAddress}, fake.Plugin());

        EXPECT_EQ(fake.Plugin().Load(), c.status);
        EXPECT_EQ(connection.GetPrinterCount(), 0);
        EXPECT_TRUE(connection.CopyPrinterName(0).isNull());
        // Filled beforehand to show that a failed query leaves the caller's record alone.
        PrinterConnectInfo info {"kept"};
        EXPECT_EQ(connection.GetPrinterConnectInfo(0, info), c.status);
        EXPECT_EQ(info.address, "kept");
        EXPECT_EQ(connection.Open(), c.status);
        EXPECT_EQ(connection.GetOpenCount(), 0);
        // This tells most for the plug-in without Write, whose log is real; for the other two
        // kinds CallLog is empty by construction.
        EXPECT_EQ(fake.CallLog(), "");
    }
}

TEST(PrinterConnectionUSBTestUnusablePlugin, MissingPluginIsLookedForAgain)
{
    // A missing file is not remembered as a failure: the second Load, on the same plug-in object,
    // finds the copy installed in between.
    FakePluginFolder fake(PluginKind::kNone);
    EXPECT_EQ(fake.Plugin().Load(), kPrinterPluginMissing);
    FakePluginFolder::Install(QStringLiteral(FAKE_USBCOMM_PATH), fake.Folder() + QStringLiteral("/USBComm.so"));
    EXPECT_EQ(fake.Plugin().Load(), kPrinterOK);
}

TEST(PrinterConnectionUSBTestUnusablePlugin, IncompletePluginStaysFailed)
{
    // Unlike a missing file, a plug-in that was found and rejected is remembered.
    FakePluginFolder fake(PluginKind::kWithoutWrite);
    EXPECT_EQ(fake.Plugin().Load(), kPrinterPluginUnusable);
    // Even a complete plug-in put there later is not looked at in this run.
    const QString path = fake.Folder() + QStringLiteral("/USBComm.so");
    // Removed first because Install cannot copy over an existing file.
    ASSERT_TRUE(QFile::remove(path));
    FakePluginFolder::Install(QStringLiteral(FAKE_USBCOMM_PATH), path);
    EXPECT_EQ(fake.Plugin().Load(), kPrinterPluginUnusable);
}

TEST(PrinterConnectionUSBTestFactory, MakesUSBConnections)
{
    // A connection for discovery needs no address and is made without a printer present, whereas
    // one for a given address comes back null if no printer answers there.
    const auto discovery = PrinterConnection::CreatePrinterConnectionForDiscovery(kConnectionUSB);
    ASSERT_NE(discovery, nullptr);
    EXPECT_NE(dynamic_cast<PrinterConnectionUSB*>(discovery.get()), nullptr);
    EXPECT_EQ(discovery->GetConnectionType(), kConnectionUSB);
    // No printer answers at an address no plug-in can open.
    EXPECT_EQ(PrinterConnection::CreatePrinterConnection(kConnectionUSB, {"usb://ffff/fffe?port=99-7"}), nullptr);
}

} // namespace
