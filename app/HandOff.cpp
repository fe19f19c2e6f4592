// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/HandOff.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

namespace {

// Carries a request from one process to another over a Unix stream socket, with blocking POSIX
// calls on the sending side and Qt's event loop on the receiving side. SendHandOff connects,
// writes an encoded request and polls for a one-line answer. HandOffServer gathers the bytes of
// each accepted link in a Link, decodes and answers them once they end in "end", drops the link,
// and only then queues its signals. HandOffSocketPath checks the folder; SendHandOff and Listen do
// not repeat that check, so their path should come from it.
constexpr char kMagic[] = "tessel-handoff 1";
// A request names a handful of files; anything far larger is not ours.
constexpr qsizetype kMaxRequestBytes = 1024 * 1024;
constexpr int kServerReadTimeoutMs = 10000;
const char kSocketName[] = "org.tessel.Tessel";

QString FromErrno(const char* what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(strerror(errno)));
}

// Measured on the monotonic clock, so that setting the system time neither stretches nor cuts a
// deadline.
long long MonotonicMs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Closes its descriptor on every return path of SendHandOff. Copying is deleted because two copies
// would close the same number twice.
class Fd {
public:
    explicit Fd(int fd) : mFd(fd) {}
    ~Fd()
    {
        if (mFd >= 0)
            ::close(mFd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return mFd; }

private:
    int mFd;
};

bool WriteAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // send may take only part of the bytes, so done moves on by what it took. MSG_NOSIGNAL
        // makes a vanished peer an EPIPE error instead of a SIGPIPE that would end the process.
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

// Percent-encoding keeps "/" readable but turns a line feed into %0A, so that no file name can
// break the line form: "/a b.icc" becomes "open /a%20b.icc".
QByteArray HandOffRequest::Encode() const
{
    QByteArray bytes = QByteArray(kMagic) + '\n';
    for (const QString& file : files)
        bytes += "open " + QFile::encodeName(file).toPercentEncoding("/") + '\n';
    // With both flags set only "quit" is written, which keeps to one of the two per request.
    if (quit)
        bytes += "quit\n";
    else if (activate)
        bytes += "activate\n";
    bytes += "end\n";
    return bytes;
}

Result<HandOffRequest> HandOffRequest::Decode(const QByteArray& bytes)
{
    if (!bytes.endsWith("end\n"))
        return Failure {QStringLiteral("hand-off: request not ended by \"end\"")};
    // Without its last LF the text splits into no empty tail. "tessel-handoff 1", "open /a" and
    // "end" give three lines, and the loop below visits only index 1, leaving out the magic and
    // the closing line.
    const QList<QByteArray> lines = bytes.left(bytes.size() - 1).split('\n');
    if (lines.size() < 2 || lines.first() != kMagic)
        return Failure {QStringLiteral("hand-off: not a request of this version")};
    HandOffRequest request;
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (line.startsWith("open ")) {
            const QByteArray path = QByteArray::fromPercentEncoding(line.mid(5));
            // Only whole paths: the sender's working folder means nothing here.
            if (!path.startsWith('/') || path.contains('\0'))
                return Failure {QStringLiteral("hand-off: \"open\" without an absolute path")};
            request.files.append(QFile::decodeName(path));
        } else if (line == "quit") {
            request.quit = true;
        } else if (line == "activate") {
            request.activate = true;
        } else {
            return Failure {QStringLiteral("hand-off: unknown line \"%1\"").arg(QString::fromLatin1(line.left(40)))};
        }
    }
    return request;
}

// Uses lstat, so a symbolic link fails the folder test instead of being judged by its target. Mode
// 0700 passes; 0750 fails on the group bits and is reported as "750".
Result<bool> CheckPrivateFolder(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return Failure {QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(strerror(errno)))};
    if (!S_ISDIR(info.st_mode))
        return Failure {QStringLiteral("%1 is not a folder").arg(path)};
    if (info.st_uid != ::geteuid())
        return Failure {QStringLiteral("%1 belongs to another user").arg(path)};
    if (info.st_mode & (S_IRWXG | S_IRWXO))
        return Failure {QStringLiteral("%1 can be reached by other users (mode %2)")
                            .arg(path, QString::number(info.st_mode & 0777, 8))};
    return true;
}

Result<QString> HandOffSocketPath()
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // Without one, Qt's fallback: a private folder it makes in /tmp.
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return Failure {QStringLiteral("no runtime folder for the hand-off")};
    // Also strips a trailing slash, with which lstat would follow a symbolic link to its target.
    folder = QDir::cleanPath(folder);
    if (Result<bool> checked = CheckPrivateFolder(folder); !checked)
        return Failure {checked.reason()};
    const QString path = folder + QLatin1Char('/') + QLatin1String(kSocketName);
    // An equal size is refused too, because the path needs one byte more for its terminating NUL.
    if (QFile::encodeName(path).size() >= qsizetype(sizeof(sockaddr_un::sun_path)))
        return Failure {QStringLiteral("%1 is too long for a socket path").arg(path)};
    return path;
}

// Tells "nobody there" from "refused" at each step. A missing socket file, or a connect that ends
// in ECONNREFUSED or ENOENT, is kNoRunningProgram; every later failure is kRefused with its reason
// in error, which may be null.
HandOffDelivery SendHandOff(const QString& socketPath, const HandOffRequest& request, QString* error, int timeoutMs)
{
    auto refuse = [error](const QString& why) {
        if (error)
            *error = why;
        return HandOffDelivery::kRefused;
    };
    const QByteArray path = QFile::encodeName(socketPath);
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0)
        return HandOffDelivery::kNoRunningProgram;
    if (!S_ISSOCK(info.st_mode))
        return refuse(QStringLiteral("%1 is not a socket").arg(socketPath));
    if (info.st_uid != ::geteuid())
        return refuse(QStringLiteral("%1 belongs to another user").arg(socketPath));

    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0)
        return refuse(FromErrno("socket"));
    // Zeroed first, so the path copied in below without its NUL is still terminated.
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof(address.sun_path)))
        return refuse(QStringLiteral("%1 is too long for a socket path").arg(socketPath));
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        // A socket left behind by a program that is gone.
        if (errno == ECONNREFUSED || errno == ENOENT)
            return HandOffDelivery::kNoRunningProgram;
        return refuse(FromErrno("connect"));
    }
    // The file was ours a moment ago; make sure the listener is too.
    if (const long long peer = HandOffServer::PeerUser(fd.get()); peer != static_cast<long long>(::geteuid()))
        return refuse(QStringLiteral("the program listening at %1 runs as another user").arg(socketPath));
    if (!WriteAll(fd.get(), request.Encode()))
        return refuse(FromErrno("send"));

    QByteArray answer;
    // One deadline covers the whole answer. Each round computes what is left of it, so interrupted
    // calls or an answer that comes in pieces do not extend the wait.
    const long long deadline = MonotonicMs() + timeoutMs;
    while (!answer.contains('\n')) {
        const long long left = deadline - MonotonicMs();
        if (left <= 0)
            return refuse(QStringLiteral("the running program did not answer"));
        pollfd wait {fd.get(), POLLIN, 0};
        const int ready = ::poll(&wait, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        // A poll that timed out goes back to the top, where the spent deadline gives the refusal.
        if (ready <= 0)
            continue;
        char buffer[64];
        const ssize_t n = ::recv(fd.get(), buffer, sizeof(buffer), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return refuse(QStringLiteral("the running program closed the link"));
        answer.append(buffer, n);
    }
    if (!answer.startsWith("ok\n"))
        return refuse(QStringLiteral("the running program did not take the request"));
    return HandOffDelivery::kDelivered;
}

// One accepted link: its descriptor, what it sent so far, and the timer that
// ends it when the peer never finishes.
struct HandOffServer::Link {
    // Owned by the link; Drop closes it.
    int fd = -1;
    QByteArray pending;
    QSocketNotifier* notifier = nullptr;
    QTimer* timer = nullptr;
};

HandOffServer::HandOffServer(QObject* parent) : QObject(parent) {}

HandOffServer::~HandOffServer() { Close(); }

// Returns a long long so that -1 stays distinct from every unsigned user id. Both callers compare
// it with geteuid, so a peer that cannot be identified never matches.
long long HandOffServer::PeerUser(int socketDescriptor)
{
    ucred credentials {};
    socklen_t length = sizeof(credentials);
    if (socketDescriptor < 0 || ::getsockopt(socketDescriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0
        || length != sizeof(credentials))
        return -1;
    return static_cast<long long>(credentials.uid);
}

// Can be called again: it first closes the former listener and its links. The members are set only
// after bind and listen have succeeded, so after a failure Close finds no listener and removes no
// file.
Result<bool> HandOffServer::Listen(const QString& socketPath)
{
    Close();
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof(address.sun_path)))
        return Failure {QStringLiteral("hand-off: %1 is too long for a socket path").arg(socketPath)};
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));

    // Non-blocking because Accept loops until accept4 fails; a blocking listener would stall the
    // event loop once the queue was empty.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return Failure {QStringLiteral("hand-off: %1").arg(FromErrno("socket"))};
    // Born with the user's access only; the folder is private as well.
    const mode_t previous = ::umask(0177);
    // The umask clears these bits as bind creates the file: 0777 without 0177 leaves 0600.
    int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    if (bound != 0 && errno == EADDRINUSE) {
        // The caller found nobody answering there: a stale socket.
        struct stat info {};
        // Only a socket of this user is removed. Anything else at that path stays, and the first
        // bind's failure stands.
        if (::lstat(path.constData(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == ::geteuid()) {
            ::unlink(path.constData());
            bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        }
    }
    ::umask(previous);
    if (bound != 0 || ::listen(fd, 8) != 0) {
        // Taken before close, which could overwrite errno.
        const QString reason = FromErrno(bound != 0 ? "bind" : "listen");
        ::close(fd);
        return Failure {QStringLiteral("hand-off: %1: %2").arg(socketPath, reason)};
    }
    mListener = fd;
    mPath = socketPath;
    mNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(mNotifier, &QSocketNotifier::activated, this, &HandOffServer::Accept);
    return true;
}

// Drop removes its link from mLinks, which is what ends this loop. Without a listener nothing more
// happens, so calling Close twice is harmless.
void HandOffServer::Close()
{
    while (!mLinks.empty())
        Drop(mLinks.back());
    if (mListener < 0)
        return;
    // The notifier goes before its descriptor is closed, so that it never watches a number that
    // may already belong to another file.
    delete mNotifier;
    mNotifier = nullptr;
    ::close(mListener);
    mListener = -1;
    ::unlink(QFile::encodeName(mPath).constData());
    mPath.clear();
}

// Takes every waiting connection in one activation and stops at the first accept4 failure, which
// is normally EAGAIN on an empty queue. A refused peer does not end the round.
void HandOffServer::Accept()
{
    for (;;) {
        const int fd = ::accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        const long long peer = PeerUser(fd);
        if (peer != static_cast<long long>(::geteuid())) {
            ::close(fd);
            emit PeerRefused(peer);
            continue;
        }
        auto* link = new Link;
        link->fd = fd;
        link->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        // The lambda holds a bare pointer. That works because Drop disables the notifier and stops
        // the timer before it deletes the link.
        connect(link->notifier, &QSocketNotifier::activated, this, [this, link] { Read(link); });
        // A peer that never finishes its request must not keep the link.
        link->timer = new QTimer(this);
        link->timer->setSingleShot(true);
        connect(link->timer, &QTimer::timeout, this, [this, link] { Drop(link); });
        // Started once and not restarted by Read, so the 10000 ms cover the whole request, however
        // steadily bytes trickle in.
        link->timer->start(kServerReadTimeoutMs);
        mLinks.push_back(link);
    }
}

// Ends a link from any of its three ways out: Read, the timer, or Close. The pointer is dead
// afterwards, so callers must not touch link again.
void HandOffServer::Drop(Link* link)
{
    mLinks.erase(std::remove(mLinks.begin(), mLinks.end(), link), mLinks.end());
    // Deleted later: this may run inside one of their own signals.
    link->notifier->setEnabled(false);
    link->notifier->deleteLater();
    link->timer->stop();
    link->timer->deleteLater();
    ::close(link->fd);
    delete link;
}

// Reads until the socket is empty or the peer has closed. An unfinished request stays in pending
// for the next activation, while one over 1048576 bytes loses its link without an answer.
void HandOffServer::Read(Link* link)
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(link->fd, buffer, sizeof(buffer), 0);
        if (n > 0) {
            link->pending.append(buffer, n);
            if (link->pending.size() > kMaxRequestBytes) {
                Drop(link);
                return;
            }
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // Closed (or failed) before the request was whole.
        if (!link->pending.endsWith("end\n")) {
            Drop(link);
            return;
        }
        break;
    }
    if (!link->pending.endsWith("end\n"))
        return;
    // Decoded into a value of its own, since Drop frees link and pending with it.
    Result<HandOffRequest> request = HandOffRequest::Decode(link->pending);
    WriteAll(link->fd, request ? QByteArray("ok\n") : QByteArray("error\n"));
    Drop(link);
    if (!request)
        return;

    // From the event loop, after this handler: the slots may run modal loops.
    const HandOffRequest taken = request.value();
    // The request is captured by copy because this function has returned by then. With this as
    // context, the call is discarded if the server is destroyed first. Files are announced before
    // a quit from the same request.
    QTimer::singleShot(0, this, [this, taken] {
        if (!taken.files.isEmpty())
            emit OpenDocuments(taken.files);
        if (taken.quit)
            emit QuitRequested();
        else if (taken.activate)
            emit ActivateRequested();
    });
}
