// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>

// The printer simulator, run as its own process on one loopback address for
// the lifetime of this object. Start waits for its "ready" line, so a test
// never guesses how long the start takes.
class SimulatorProcess {
public:
    // A free loopback address the simulator picks itself; Address() names it
    // once Start has succeeded. Parallel runs of the tests never collide on it.
    static inline const QString kAutoAddress = QStringLiteral("auto");
    // Where no test ever listens, for a printer that must not answer (the
    // connection is refused at once): "auto" takes addresses outside
    // 127.0.0.0/16, and no test picks one in 127.0.255.0/24.
    static inline const QString kNoPrinterAddress = QStringLiteral("127.0.255.254");

    // options: further command-line options (fault modes). The store is a
    // fresh temporary folder unless storeDir is given.
    explicit SimulatorProcess(QString address = kAutoAddress, QStringList options = {}, QString storeDir = {});
    ~SimulatorProcess();

    // Empty on success, else what went wrong (with the simulator's stderr).
    // An address held by another run of the same tests is waited for.
    QString Start();
    // SIGTERM and wait; the exit code, or -1 when it did not end cleanly.
    int Stop();
    // Waits until the simulator has carried out everything sent to it on
    // the links before this call: bytes waiting on earlier links are
    // carried out before a later link's, so its answer to an echo on a new
    // link comes after all of them.
    // False when that answer did not come within timeoutMs (a simulator
    // told to fall silent never gives it).
    bool Settle(int timeoutMs = 10000);

    // The address it listens on (the one it took, for kAutoAddress).
    const QString& Address() const { return mAddress; }
    // The port it listens on, as its ready line names it (9100 unless the
    // options say otherwise; "--port 0" takes a free one).
    uint16_t Port() const { return mPort; }
    const QString& StoreDir() const { return mStoreDir; }
    // The host folder of a kind's printer directory ("rgb", "printer", ...).
    QString KindDir(const QString& word) const;

    static QString ExecutablePath();

private:
    QString StartOnce();

    QString mAddress;
    uint16_t mPort = 0;
    QStringList mOptions;
    QTemporaryDir mTemporary;
    QString mStoreDir;
    QProcess mProcess;
};

// A raw TCP link to the simulator, for checking bytes on the wire. Every wait
// is bounded, so a missing answer fails the test instead of hanging it.
class RawLink {
public:
    RawLink() = default;
    ~RawLink();
    RawLink(const RawLink&) = delete;
    RawLink& operator=(const RawLink&) = delete;

    bool Connect(const QString& address, uint16_t port = 9100);
    bool Send(const QByteArray& bytes);
    // Bytes up to and including the first form feed after skip bytes; what
    // came so far when the link closed or timeoutMs passed without a byte.
    QByteArray ReadAnswer(int timeoutMs = 5000);
    // A binary answer: echo, length, body, form feed.
    QByteArray ReadBinaryAnswer(qsizetype echoLength, int timeoutMs = 5000);
    // Whatever arrives within timeoutMs, until the link closes.
    QByteArray ReadFor(int timeoutMs);
    // True when the peer closed the link within timeoutMs.
    bool WaitClosed(int timeoutMs = 5000);
    void Close();

    static const QByteArray kUEL;

private:
    // One recv after waiting at most timeoutMs: bytes, 0 for closed, -1 for nothing.
    int ReadSome(QByteArray& into, int timeoutMs);

    int mFd = -1;
    QByteArray mPending;
};
