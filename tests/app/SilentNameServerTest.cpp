// SPDX-License-Identifier: GPL-3.0-or-later
// A printer's name sent to a name server that never answers. Each test runs
// itself again inside a network and mount namespace of its own (unshare), where
// /etc/resolv.conf is bound over by one naming a UDP socket on loopback that
// the test holds: it reads every query and answers none. There the real
// tessel and tesselctl ask for the printer by name.

#include "TesselProcessSupport.h"
#include "integration/IntegrationSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Checks how the programs behave while a host name lookup hangs. Each test calls Inside() first.
// In the ordinary process that runs the same executable again under unshare, filtered to the
// current test, reports the outcome and returns false, so the body is left at once. In the child,
// which an environment variable marks, it brings up loopback, the name server and resolv.conf and
// returns true, and the body runs there. The query count at the end of a test proves that the
// lookup really reached the silent server.
const QString kPrinterName = QStringLiteral("silent-printer.example");
constexpr char kInsideVariable[] = "TESSEL_TEST_SILENT_NAME_SERVER";

// Reads the queries sent to 127.0.0.1:53 and never answers.
class SilentNameServer {
public:
    // A failed step returns before the thread starts, and a thread that is not joinable is what
    // Ok() reports as failure. Descriptors not opened by then stay -1, which the destructor skips.
    SilentNameServer()
    {
        mSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in at {};
        at.sin_family = AF_INET;
        // Resolvers send their queries to port 53. In a network namespace of its own the port is
        // free even where the machine runs a resolver.
        at.sin_port = htons(53);
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (mSocket < 0 || ::bind(mSocket, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0
            || ::pipe2(mStop, O_CLOEXEC) != 0)
            return;
        mThread = std::thread([this] {
            char query[512];
            for (;;) {
                // Sleeps without a time limit until a query arrives or the destructor writes to
                // the pipe.
                pollfd fds[2] = {{mSocket, POLLIN, 0}, {mStop[0], POLLIN, 0}};
                if (::poll(fds, 2, -1) < 0 || fds[1].revents)
                    return;
                // The query has to be read even though it gets no answer: left in the socket, it
                // would make poll return at once, over and over.
                if (::recv(mSocket, query, sizeof query, 0) > 0)
                    ++mQueries;
            }
        });
    }
    // The byte in the pipe wakes the thread out of poll. The join comes before the closing, so the
    // thread never polls a descriptor that is already closed.
    ~SilentNameServer()
    {
        if (mThread.joinable()) {
            const char stop = 0;
            (void)!::write(mStop[1], &stop, 1);
            mThread.join();
        }
        for (int fd : {mSocket, mStop[0], mStop[1]}) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    bool Ok() const { return mThread.joinable(); }
    int Queries() const { return mQueries; }

private:
    int mSocket = -1;
    int mStop[2] = {-1, -1};
    // Atomic because the test reads the count while the server's thread is still adding to it.
    std::atomic<int> mQueries {0};
    std::thread mThread;
};

// A new network namespace starts with its loopback interface down, and until it is up nothing can
// reach 127.0.0.1.
bool LoopbackUp()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request {};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    // The present flags are read first so that IFF_UP is added to them rather than replacing them.
    bool up = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP;
    up = up && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    if (fd >= 0)
        ::close(fd);
    return up;
}

QMap<QString, QVariant> SavedPrinter()
{
    return {{QStringLiteral("ConnectType"), 1}, {QStringLiteral("ConnectInfoAddress"), kPrinterName}};
}

// The log's lines between the first from and the first to after it.
int CountBetween(const QStringList& log, const QString& line, const QString& from, const QString& to)
{
    // Counts whole entries that equal line. With the log shown, painted, painted, cancel, painted
    // and the bounds shown and cancel, start is 0 and end is 3, which gives 2. Without from the
    // count is 0; without to it runs to the end of the log.
    const qsizetype start = log.indexOf(from);
    const qsizetype end = start < 0 ? -1 : log.indexOf(to, start);
    return start < 0 ? 0 : int(log.mid(start, end < 0 ? -1 : end - start).count(line));
}

class SilentNameServerTest : public ::testing::Test {
protected:
    // Outside the namespaces: runs this test inside them, reports how it went
    // there, and is false. Inside: sets the silent name server up, true.
    bool Inside()
    {
        // Only the child started below gets this variable, which is what keeps the test from
        // starting itself without end.
        if (qEnvironmentVariableIsSet(kInsideVariable))
            return SetUpInside();
        QProcess probe;
        // A trial run of "true" tells whether this machine allows the namespaces at all. If it
        // does not, the test is skipped instead of failing.
        probe.start(QStringLiteral("unshare"), {QStringLiteral("--net"), QStringLiteral("--mount"), "true"});
        if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
            const QByteArray why = probe.readAllStandardError();
            // GTEST_SKIP returns from the enclosing function without a value, which a bool
            // function cannot do, hence the lambda around it.
            [&] { GTEST_SKIP() << "no network and mount namespace of our own here: " << why.constData(); }();
            return false;
        }
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        QProcess inside;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kInsideVariable), QStringLiteral("1"));
        inside.setProcessEnvironment(environment);
        inside.setProcessChannelMode(QProcess::MergedChannels);
        // The link is resolved here, in the test's own process. Passed on as it stands,
        // /proc/self/exe would mean unshare by the time unshare came to run it.
        inside.start(QStringLiteral("unshare"),
                     {QStringLiteral("--net"), QStringLiteral("--mount"),
                      QFile::symLinkTarget(QStringLiteral("/proc/self/exe")),
                      QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
        const bool ended = inside.waitForFinished(90000);
        EXPECT_TRUE(ended && inside.exitStatus() == QProcess::NormalExit && inside.exitCode() == 0)
            << inside.readAll().constData();
        return false;
    }
    int Queries() const { return mNameServer ? mNameServer->Queries() : 0; }

private:
    bool SetUpInside()
    {
        EXPECT_TRUE(LoopbackUp()) << "the namespace's loopback does not come up";
        mNameServer = std::make_unique<SilentNameServer>();
        EXPECT_TRUE(mNameServer->Ok()) << "no socket on 127.0.0.1:53";
        // The resolver's longest wait, so that only the program's own
        // time-out or a cancel can end a lookup.
        EXPECT_TRUE(mResolvConf.open());
        mResolvConf.write("nameserver 127.0.0.1\noptions timeout:30 attempts:1\n");
        // Without the flush the text could still sit in the buffer, and the programs would read an
        // empty resolv.conf.
        mResolvConf.flush();
        const QByteArray source = QFile::encodeName(mResolvConf.fileName());
        // The bind holds in this mount namespace alone, so the machine's own resolv.conf is not
        // affected.
        const bool bound = ::mount(source.constData(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0;
        EXPECT_TRUE(bound) << "cannot bind over /etc/resolv.conf: " << std::strerror(errno);
        // Any failed expectation above gives false, so the body does not run on half a set-up. The
        // child then exits with a failure, which the outer process reports.
        return !::testing::Test::HasFailure();
    }

    std::unique_ptr<SilentNameServer> mNameServer;
    QTemporaryFile mResolvConf;
};

TEST_F(SilentNameServerTest, TesselctlGivesUpWhenItsTimeOutRunsOut)
{
    if (!Inside())
        return;
    const CtlResult run =
        RunCtl({QStringLiteral("-p"), kPrinterName, QStringLiteral("--timeout"), QStringLiteral("1"), "list"});
    EXPECT_EQ(run.exitCode, 2) << run.err.constData();
    EXPECT_TRUE(run.err.contains("Cannot resolve host")) << run.err.constData();
    // Leaves two seconds beyond the time-out of 1 s for starting and ending the process.
    EXPECT_LT(run.milliseconds, 3000) << "the resolver itself would wait 30 s";
    EXPECT_GE(Queries(), 1) << "the name went to the silent name server";
}

TEST_F(SilentNameServerTest, TheWindowKeepsPaintingAndCancelLeadsToTheChooser)
{
    if (!Inside())
        return;
    UserFolders user;
    user.SetLogPaints(true);
    user.WritePreferences(SavedPrinter());
    // Cancel on the progress window a while into the lookup, then Cancel in
    // the chooser it leads to, which ends the program (no printer chosen).
    TesselProcess tessel(user, {}, QStringLiteral("ProgressDialog=wait:1500,cancel;Picker=cancel"));
    const QString shown = QStringLiteral("shown ProgressDialog");
    const QString pressed = QStringLiteral("action ProgressDialog cancel");
    // The log line marks the moment of the press, and the clock starts once it has been seen. The
    // wait that follows allows more than the limit, so a slow cancel is reported with its time.
    ASSERT_TRUE(WaitForLog(user, pressed, 20000)) << user.Log().join('\n').toStdString();
    QElapsedTimer cancelled;
    cancelled.start();
    ASSERT_TRUE(WaitForLog(user, QStringLiteral("hidden ProgressDialog"), 5000)) << user.Log().join('\n').toStdString();
    EXPECT_LT(cancelled.elapsed(), 1000) << "Cancel ends the lookup at once";
    ASSERT_TRUE(WaitForLog(user, QStringLiteral("shown Picker"), 10000)) << user.Log().join('\n').toStdString();
    // At most one line each 100 ms; the busy bar goes on moving.
    EXPECT_GE(CountBetween(user.Log(), QStringLiteral("painted ProgressDialog"), shown, pressed), 5)
        << user.Log().join('\n').toStdString();
    EXPECT_EQ(tessel.WaitForExit(10000), 0);
    EXPECT_GE(Queries(), 1) << "the name went to the silent name server";
}

TEST_F(SilentNameServerTest, TheChoosersCheckOfTheNameIsCancelledAndTheChooserStays)
{
    if (!Inside())
        return;
    UserFolders user;
    user.SetLogPaints(true);
    user.WritePreferences({});
    // No printer is saved, so the chooser comes first. The script types the name and presses OK,
    // which starts the lookup, and cancels it 1000 ms later.
    TesselProcess tessel(user, {},
                         QStringLiteral("Picker=type:%1,ok;ProgressDialog=wait:1000,cancel").arg(kPrinterName));
    const QString pressed = QStringLiteral("action ProgressDialog cancel");
    ASSERT_TRUE(WaitForLog(user, pressed, 20000)) << user.Log().join('\n').toStdString();
    QElapsedTimer cancelled;
    cancelled.start();
    ASSERT_TRUE(WaitForLog(user, QStringLiteral("hidden ProgressDialog"), 5000)) << user.Log().join('\n').toStdString();
    EXPECT_LT(cancelled.elapsed(), 1000) << "Cancel ends the lookup at once";
    EXPECT_GE(CountBetween(user.Log(), QStringLiteral("painted ProgressDialog"), QStringLiteral("shown ProgressDialog"),
                           pressed),
              3)
        << user.Log().join('\n').toStdString();
    // The chooser stays as it was until the quit takes it away.
    const QStringList windows = user.Windows();
    // The list was taken before the quit below, which hides the chooser itself.
    EXPECT_FALSE(windows.contains(QStringLiteral("hidden Picker"))) << windows.join(' ').toStdString();
    EXPECT_FALSE(windows.contains(QStringLiteral("shown alert"))) << "a cancel is no failure";
    // A second tessel carries the quit to the running one; the exit code of each is checked.
    EXPECT_EQ(RunTessel(user, {QStringLiteral("--quit")}, {}, 10000), 0);
    EXPECT_EQ(tessel.WaitForExit(10000), 0);
    EXPECT_GE(Queries(), 1) << "the name went to the silent name server";
}

TEST_F(SilentNameServerTest, AQuitDuringTheLookupEndsTheProgramAtOnce)
{
    if (!Inside())
        return;
    UserFolders user;
    user.SetLogPaints(true);
    user.WritePreferences(SavedPrinter());
    TesselProcess tessel(user, {});
    // Three paints show that the lookup is under way and the event loop is turning before the quit
    // is sent.
    ASSERT_TRUE(WaitUntil([&] { return user.Log().count(QStringLiteral("painted ProgressDialog")) >= 3; }))
        << user.Log().join('\n').toStdString();
    EXPECT_EQ(RunTessel(user, {QStringLiteral("--quit")}, {}, 10000), 0);
    // The clock starts when the quitting process has returned, so the limit covers only what the
    // first program still takes to end.
    QElapsedTimer quitting;
    quitting.start();
    EXPECT_EQ(tessel.WaitForExit(10000), 0) << tessel.StandardError().constData();
    EXPECT_LT(quitting.elapsed(), 1000);
    EXPECT_FALSE(user.Log().contains(QStringLiteral("shown Picker"))) << "a quit asks for no printer";
    EXPECT_GE(Queries(), 1) << "the name went to the silent name server";
}

} // namespace
