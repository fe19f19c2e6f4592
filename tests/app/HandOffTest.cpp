// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/HandOff.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// A private folder as a runtime folder should be.
class RuntimeFolder {
public:
    // Sets the mode explicitly, so that a test starts from a known one whatever the umask. The
    // folder goes away with the object.
    RuntimeFolder() { ::chmod(QFile::encodeName(mDir.path()).constData(), 0700); }
    QString Path() const { return mDir.path(); }
    // Only builds the path and creates nothing. The name has to match the one HandOffSocketPath
    // appends, which the folder test compares.
    QString Socket() const { return mDir.path() + QStringLiteral("/org.tessel.Tessel"); }
    void Chmod(mode_t mode) const { ::chmod(QFile::encodeName(mDir.path()).constData(), mode); }

private:
    QTemporaryDir mDir;
};

// Sends from a thread of its own, since the server answers from this
// thread's event loop.
HandOffDelivery SendWhileServing(const QString& socket, const HandOffRequest& request, QString* error)
{
    // The sender thread writes to these locals by reference, so the function must not return
    // before the join.
    HandOffDelivery delivery = HandOffDelivery::kRefused;
    bool done = false;
    std::thread sender([&] {
        delivery = SendHandOff(socket, request, error, 5000);
        done = true;
    });
    QEventLoop loop;
    QTimer poll;
    // Looks every 10 ms whether the sender has finished. Joining at once would block the very loop
    // that the server needs in order to answer.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done)
            loop.quit();
    });
    poll.start(10);
    loop.exec();
    sender.join();
    // The signals come from the loop after the answer.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return delivery;
}

// Connects without going through SendHandOff, so a test can write its own bytes to the server.
// Returns a descriptor that the caller owns, or -1.
int RawConnect(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

TEST(HandOffTestRequest, FilesSurviveTheWireAndBadRequestsAreRefused)
{
    HandOffRequest request;
    // Each name strains the line format: a space, a line break that must not end the "open" line,
    // and letters outside ASCII. The literal "%20" must come back as those three characters and
    // not as a space.
    request.files = {QStringLiteral("/tmp/a profile.icc"), QStringLiteral("/tmp/new\nline%20.icc"),
                     QStringLiteral("/tmp/プロファイル.icm")};
    Result<HandOffRequest> decoded = HandOffRequest::Decode(request.Encode());
    // Stops the test here on failure, because the lines below dereference the result.
    ASSERT_TRUE(decoded) << decoded.reason().toStdString();
    EXPECT_EQ(decoded->files, request.files);
    EXPECT_FALSE(decoded->quit);

    HandOffRequest quit;
    quit.quit = true;
    ASSERT_TRUE(HandOffRequest::Decode(quit.Encode()));
    EXPECT_TRUE(HandOffRequest::Decode(quit.Encode())->quit);

    // Each entry breaks one rule and is otherwise well formed. Without the "end" rule a request
    // cut off in transit would pass as a shorter one, and "%00" would put a NUL in the path, where
    // C functions stop reading: "/tmp/a" instead of the name sent.
    const struct {
        const char* name;
        QByteArray bytes;
    } kBad[] = {
        {"no end", "tessel-handoff 1\nopen /tmp/a.icc\n"},
        {"another version", "tessel-handoff 2\nend\n"},
        {"a relative path", "tessel-handoff 1\nopen a.icc\nend\n"},
        {"a path with a NUL", "tessel-handoff 1\nopen /tmp/a%00b\nend\n"},
        {"an unknown line", "tessel-handoff 1\nrun /bin/sh\nend\n"},
    };
    for (const auto& c : kBad) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(HandOffRequest::Decode(c.bytes));
    }
}

TEST(HandOffTestFolder, OnlyAFolderClosedToOthersIsUsed)
{
    RuntimeFolder folder;
    QTemporaryDir elsewhere;
    // The link and the file sit in a second folder, out of reach of the mode changes made to the
    // first.
    const QString link = elsewhere.path() + QStringLiteral("/link");
    QFile::link(folder.Path(), link);
    const QString file = elsewhere.path() + QStringLiteral("/file");
    QFile(file).open(QIODevice::WriteOnly);

    // The mode is applied to the private folder in every row. The link's row keeps it at 0700, so
    // the refusal there is due to the link itself and not to its target's mode.
    const struct {
        const char* name;
        mode_t mode;
        QString path;
        bool usable;
    } kCases[] = {
        {"private folder", 0700, folder.Path(), true},     {"readable by the group", 0750, folder.Path(), false},
        {"open to everyone", 0777, folder.Path(), false},  {"only searchable by others", 0711, folder.Path(), false},
        {"a link to a private folder", 0700, link, false}, {"a file", 0700, file, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        folder.Chmod(c.mode);
        EXPECT_EQ(bool(CheckPrivateFolder(c.path)), c.usable);
    }
    folder.Chmod(0700);

    // The socket path follows XDG_RUNTIME_DIR and refuses it when unsafe.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder.Path()));
    Result<QString> path = HandOffSocketPath();
    ASSERT_TRUE(path);
    EXPECT_EQ(path.value(), folder.Socket());
    // 0755 lets others list and enter the folder, so the same variable that worked a moment ago
    // must now give an error and no path.
    folder.Chmod(0755);
    EXPECT_FALSE(HandOffSocketPath());
    folder.Chmod(0700);
    // The environment belongs to the whole process; left set, it would point later tests at a
    // folder that is deleted when this one ends.
    qunsetenv("XDG_RUNTIME_DIR");
}

TEST(HandOffTestServer, DeliversFilesAndQuitAndReplacesAStaleSocket)
{
    RuntimeFolder folder;
    // No socket file exists yet. That must be told apart from a refusal, as must the leftover file
    // below.
    EXPECT_EQ(SendHandOff(folder.Socket(), {}, nullptr), HandOffDelivery::kNoRunningProgram);

    // A socket left behind by a program that is gone.
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = QFile::encodeName(folder.Socket());
        std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
        // bind creates the file and close does not remove it. As nobody listens on it, connecting
        // is refused by the system.
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);
    }
    EXPECT_EQ(SendHandOff(folder.Socket(), {}, nullptr), HandOffDelivery::kNoRunningProgram);

    HandOffServer server;
    // The leftover file is still in place, and a plain bind on its path would fail with "address
    // in use", so Listen has to clear it first.
    Result<bool> listening = server.Listen(folder.Socket());
    ASSERT_TRUE(listening) << listening.reason().toStdString();
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(folder.Socket()).constData(), &info), 0);
    // 077 picks the bits for the group and others: 0700 leaves 0, while 0755 would leave 055.
    EXPECT_EQ(info.st_mode & 077, 0u) << "socket mode " << std::oct << (info.st_mode & 0777);

    // The spies record only what is emitted after they are attached, so they come before the first
    // request.
    QSignalSpy opened(&server, &HandOffServer::OpenDocuments);
    QSignalSpy quit(&server, &HandOffServer::QuitRequested);
    HandOffRequest request;
    request.files = {QStringLiteral("/tmp/one.icc"), QStringLiteral("/tmp/two.icc")};
    QString error;
    EXPECT_EQ(SendWhileServing(folder.Socket(), request, &error), HandOffDelivery::kDelivered) << error.toStdString();
    ASSERT_EQ(opened.count(), 1);
    // The first emission's first argument: both files arrive together, in order, in a single
    // signal.
    EXPECT_EQ(opened.first().first().toStringList(), request.files);
    EXPECT_EQ(quit.count(), 0);

    HandOffRequest quitRequest;
    quitRequest.quit = true;
    EXPECT_EQ(SendWhileServing(folder.Socket(), quitRequest, &error), HandOffDelivery::kDelivered);
    EXPECT_EQ(quit.count(), 1);
    // Still the one from the earlier request: quitting opens nothing.
    EXPECT_EQ(opened.count(), 1);
}

// Needs root: a second user to connect as.
TEST(HandOffTestServer, AnotherUsersProcessIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    const uid_t nobody = 65534;
    RuntimeFolder folder;
    HandOffServer server;
    ASSERT_TRUE(server.Listen(folder.Socket()));
    QSignalSpy opened(&server, &HandOffServer::OpenDocuments);
    QSignalSpy refused(&server, &HandOffServer::PeerRefused);

    // A socket that another user could reach, as a careless setup would leave it.
    folder.Chmod(0711);
    ::chmod(QFile::encodeName(folder.Socket()).constData(), 0777);

    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first, because once the user is changed the process no longer has the
        // right to change its group.
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(2);
        // The child leaves through _exit on each path, so it runs no destructors and does not
        // delete the folder the parent still uses. Its status tells what happened: 2 for no change
        // of user, 3 for no connection, 4 for an answer received.
        const int fd = RawConnect(folder.Socket());
        if (fd < 0)
            ::_exit(3);
        const QByteArray request = "tessel-handoff 1\nopen /etc/shadow\nend\n";
        // The server may already have closed the link; MSG_NOSIGNAL turns that into an error
        // instead of a fatal SIGPIPE, and the result is ignored because recv decides.
        [[maybe_unused]] ssize_t sent = ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
        char answer[8] = {};
        const ssize_t n = ::recv(fd, answer, sizeof(answer), 0);
        // Closed without an "ok".
        ::_exit(n <= 0 ? 0 : 4);
    }
    int status = -1;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        // WNOHANG keeps the event loop running. A blocking wait would stall both sides, the child
        // in recv and the server without a loop to serve it.
        if (::waitpid(child, &status, WNOHANG) == child)
            loop.quit();
    });
    poll.start(10);
    loop.exec();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // The exit status below has a meaning only if the child ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(refused.count(), 1);
    EXPECT_EQ(opened.count(), 0);

    // And the sending side will not hand files to a socket of another user.
    ::chown(QFile::encodeName(folder.Socket()).constData(), nobody, nobody);
    QString error;
    EXPECT_EQ(SendHandOff(folder.Socket(), {}, &error), HandOffDelivery::kRefused);
    // Checks the reason as well, since kRefused alone would not show that ownership was the cause.
    EXPECT_TRUE(error.contains(QStringLiteral("another user"))) << error.toStdString();
}

int main(int argc, char** argv)
{
    // The server, the timers and the event loops in these tests need an application object, so the
    // program has its own main and keeps the object alive until the last test has run.
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
