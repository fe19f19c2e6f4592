// SPDX-License-Identifier: GPL-3.0-or-later
#include "SimulatorProcess.h"

#include "base/Bundle.h"
#include "base/TesselInfo.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

// Runs the simulator as a child process and talks to it over plain TCP. Start repeats StartOnce
// while the address is taken; StartOnce launches the program, reads its output up to the ready
// line and stores the address and port named there, which Settle then connects to, so Start has to
// succeed first. RawLink gathers received bytes in mPending, and its answer readers cut one answer
// off the front and leave the rest for the next read.
const QByteArray RawLink::kUEL = QByteArrayLiteral("\x1b%-12345X");

// mTemporary is declared before mStoreDir, so it is already constructed when its path is read
// here; swapping the two members would break the default store.
SimulatorProcess::SimulatorProcess(QString address, QStringList options, QString storeDir)
    : mAddress(std::move(address)), mOptions(std::move(options)),
      mStoreDir(storeDir.isEmpty() ? mTemporary.path() : std::move(storeDir))
{
}

SimulatorProcess::~SimulatorProcess() { Stop(); }

QString SimulatorProcess::ExecutablePath() { return ExecutableDir() + QStringLiteral("/tessel-printer-sim"); }

QString SimulatorProcess::KindDir(const QString& word) const
{
    // The configured parent directory ("1:\common\..."), where the
    // simulator keeps it: below the store, without the volume's colon.
    QString parent = TesselInfo().GetPrinterPath(0);
    // "1:\common" becomes "1/common".
    parent.remove(QLatin1Char(':')).replace(QLatin1Char('\\'), QLatin1Char('/'));
    return mStoreDir + QLatin1Char('/') + parent + QLatin1Char('/') + word;
}

QString SimulatorProcess::Start()
{
    // Another build's run of the same suite may hold the address for a while;
    // the address is free again once that simulator stops.
    QElapsedTimer waiting;
    waiting.start();
    for (;;) {
        const QString error = StartOnce();
        // The time is checked only after a failed attempt, so the last attempt may run past the 60
        // seconds. Errors other than an address in use are returned at once.
        if (error.isEmpty() || !error.contains(QLatin1String("in use")) || waiting.elapsed() > 60000)
            return error;
        QThread::msleep(200);
    }
}

QString SimulatorProcess::StartOnce()
{
    mProcess.setProgram(ExecutablePath());
    mProcess.setArguments(QStringList {QStringLiteral("--address"), mAddress, QStringLiteral("--store"), mStoreDir}
                          + mOptions);
    // Its messages in English whatever the tests' locale: Start recognises
    // an address in use by the system's words for it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LANGUAGE outranks LC_ALL for messages in any locale but plain C.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.remove(QStringLiteral("LANGUAGE"));
    mProcess.setProcessEnvironment(environment);
    mProcess.start();
    if (!mProcess.waitForStarted(10000))
        return QStringLiteral("simulator did not start: ") + mProcess.errorString();
    QByteArray out;
    QElapsedTimer timer;
    timer.start();
    // The line may arrive in pieces, so the output is collected and searched as a whole, and each
    // wait gets only what is left of the 10 seconds.
    while (!out.contains("ready on") && timer.elapsed() < 10000) {
        if (!mProcess.waitForReadyRead(10000 - static_cast<int>(timer.elapsed())))
            break;
        out += mProcess.readAllStandardOutput();
    }
    if (!out.contains("ready on")) {
        // A simulator that gave up is granted a second to end, so that its stderr is complete:
        // Start looks in this text for "in use".
        mProcess.waitForFinished(1000);
        return QStringLiteral("simulator not ready: ") + QString::fromUtf8(out + mProcess.readAllStandardError());
    }
    // "ready on ADDRESS:PORT": with "auto" the address is the simulator's choice.
    QByteArray ready = out.mid(out.indexOf("ready on") + 9);
    ready.truncate(ready.indexOf('\n'));
    const qsizetype colon = ready.lastIndexOf(':');
    // This replaces "auto", so a second Start after a Stop asks for the same address again.
    mAddress = QString::fromUtf8(ready.left(colon));
    mPort = static_cast<uint16_t>(ready.mid(colon + 1).trimmed().toUInt());
    return {};
}

int SimulatorProcess::Stop()
{
    // Already ended, by itself or through an earlier Stop, so the destructor may call this again
    // after a test has done so.
    if (mProcess.state() == QProcess::NotRunning)
        return mProcess.exitStatus() == QProcess::NormalExit ? mProcess.exitCode() : -1;
    ::kill(static_cast<pid_t>(mProcess.processId()), SIGTERM);
    if (!mProcess.waitForFinished(10000)) {
        mProcess.kill();
        mProcess.waitForFinished(5000);
        return -1;
    }
    return mProcess.exitStatus() == QProcess::NormalExit ? mProcess.exitCode() : -1;
}

bool SimulatorProcess::Settle(int timeoutMs)
{
    // The answer must begin with the very line that was sent; when nothing comes, the empty answer
    // fails that comparison.
    const QByteArray echo = QByteArrayLiteral("@PJL ECHO settled\r\n");
    RawLink link;
    if (!link.Connect(mAddress, mPort) || !link.Send(RawLink::kUEL + echo))
        return false;
    return link.ReadAnswer(timeoutMs).startsWith(echo);
}

RawLink::~RawLink() { Close(); }

void RawLink::Close()
{
    // Unread bytes go with the socket, otherwise the next Connect on this object would hand out
    // the old link's answer as its own.
    if (mFd >= 0)
        ::close(mFd);
    mFd = -1;
    mPending.clear();
}

bool RawLink::Connect(const QString& address, uint16_t port)
{
    Close();
    sockaddr_in where {};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    // Only a dotted IPv4 address is accepted; a host name fails here, before a socket exists.
    if (inet_pton(AF_INET, address.toLatin1().constData(), &where.sin_addr) != 1)
        return false;
    mFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (mFd < 0 || ::connect(mFd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) {
        Close();
        return false;
    }
    return true;
}

bool RawLink::Send(const QByteArray& bytes)
{
    qsizetype offset = 0;
    while (offset < bytes.size()) {
        // send may take only part of the bytes, hence the offset. MSG_NOSIGNAL turns a link closed
        // by the peer into an error return; a SIGPIPE would end the whole test program.
        const ssize_t sent = ::send(mFd, bytes.constData() + offset, bytes.size() - offset, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        offset += sent;
    }
    return true;
}

// A failed recv, such as a reset link, counts as closed too. With no socket (mFd is -1) poll
// ignores the entry, waits out the time and the result is -1.
int RawLink::ReadSome(QByteArray& into, int timeoutMs)
{
    pollfd fd = {mFd, POLLIN, 0};
    if (::poll(&fd, 1, timeoutMs) <= 0)
        return -1;
    char buffer[65536];
    const ssize_t got = ::recv(mFd, buffer, sizeof buffer, 0);
    if (got <= 0)
        return 0;
    into.append(buffer, got);
    return static_cast<int>(got);
}

QByteArray RawLink::ReadAnswer(int timeoutMs)
{
    // Each piece that arrives starts the timeout afresh, so it limits the silence between pieces
    // and not the whole answer.
    while (!mPending.contains('\f')) {
        if (ReadSome(mPending, timeoutMs) <= 0)
            return std::exchange(mPending, {});
    }
    // With "A\fB\f" pending, this returns "A\f" and keeps "B\f" for the next call.
    const qsizetype end = mPending.indexOf('\f') + 1;
    QByteArray answer = mPending.left(end);
    mPending.remove(0, end);
    return answer;
}

QByteArray RawLink::ReadBinaryAnswer(qsizetype echoLength, int timeoutMs)
{
    // The body may itself contain form feeds, so the end is computed from the length. Until the
    // four length bytes are in, the goal is the smallest possible answer, one with an empty body.
    // After that, an echo of 20 bytes and a big-endian length of 00 00 01 00 give 20 + 4 + 256 + 1
    // = 281.
    auto wanted = [&]() -> qsizetype {
        if (mPending.size() < echoLength + 4)
            return echoLength + 5;
        const auto* p = reinterpret_cast<const uint8_t*>(mPending.constData() + echoLength);
        const uint32_t length = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
        return echoLength + 4 + static_cast<qsizetype>(length) + 1;
    };
    while (mPending.size() < wanted()) {
        if (ReadSome(mPending, timeoutMs) <= 0)
            return std::exchange(mPending, {});
    }
    const qsizetype end = wanted();
    QByteArray answer = mPending.left(end);
    mPending.remove(0, end);
    return answer;
}

QByteArray RawLink::ReadFor(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        // Only a closed link ends the loop early; a wait without bytes (-1) is left to the loop's
        // own time check.
        if (ReadSome(mPending, timeoutMs - static_cast<int>(timer.elapsed())) == 0)
            break;
    }
    return std::exchange(mPending, {});
}

bool RawLink::WaitClosed(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        const int left = timeoutMs - static_cast<int>(timer.elapsed());
        if (left <= 0)
            return false;
        // The end of the stream shows only after the bytes before it are read, so they are drained
        // here and dropped; mPending stays as it was.
        QByteArray ignored;
        const int got = ReadSome(ignored, left);
        if (got == 0)
            return true;
        if (got < 0)
            return false;
    }
}
