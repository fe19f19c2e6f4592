// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printer/PrinterConnection.h"
#include "printer/Progress.h"
#include "support/FakeTickClock.h"

#include <QByteArray>
#include <QStringList>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

// A transport that follows a script: the exact bytes the connection must
// write, in order (how they are cut into Write calls is the connection's),
// and what the printer answers between them. Every read that finds nothing
// (a Silence step, or a write still expected) advances the fake clock, so a
// silent printer reaches the death timer at once. ScriptedPrinter below is
// the real connection over it.
QByteArray Uel();

class ScriptedTransport final : public PrinterTransport {
public:
    struct Step {
        enum Kind { kWrite, kAnswer, kReadFailure, kWriteFailure, kSilence, kPause } kind;
        QByteArray bytes {};
        int32_t status = 0;
    };

    static Step ExpectWrite(const QByteArray& bytes) { return {Step::kWrite, bytes}; }
    static Step Answer(const QByteArray& bytes) { return {Step::kAnswer, bytes}; }
    static Step FailRead(int32_t status) { return {Step::kReadFailure, {}, status}; }
    static Step FailWrite(int32_t status) { return {Step::kWriteFailure, {}, status}; }
    // Reads find nothing from here on.
    static Step Silence() { return {Step::kSilence, {}, 0}; }
    // Reads find nothing until ticks have passed on the fake clock.
    static Step Pause(uint32_t ticks) { return {Step::kPause, {}, int32_t(ticks)}; }

    // One whole exchange: UEL, the command, the printer's answer, UEL.
    static std::vector<Step> Exchange(const QByteArray& command, const QByteArray& answer)
    {
        return {ExpectWrite(Uel()), ExpectWrite(command), Answer(answer), ExpectWrite(Uel())};
    }
    // A job that reads no answer: UEL, the command, UEL.
    static std::vector<Step> Job(const QByteArray& command)
    {
        return {ExpectWrite(Uel()), ExpectWrite(command), ExpectWrite(Uel())};
    }

    ScriptedTransport(FakeTickClock& clock, std::vector<Step> steps);

    // Each empty read costs this many ticks (default 6: 0.1 s).
    void SetTicksPerEmptyRead(uint32_t ticks) { mTicksPerEmptyRead = ticks; }
    // Hand answers over in random pieces through ReadThrough as a buffering
    // transport does, rather than one byte at a time.
    void SetRandomChunks(uint32_t seed);
    // The next link to be opened fails with status.
    void FailNextOpen(PrinterStatus status) { mOpenFailure = status; }
    void Append(std::vector<Step> steps);

    // A closing Silence never ends, so it counts as consumed.
    bool AllStepsConsumed() const
    {
        return mNext == mSteps.size() || (mNext + 1 == mSteps.size() && mSteps.back().kind == Step::kSilence);
    }
    // Empty when every write matched; else what went wrong, with both sides in hex.
    const std::string& Mismatch() const { return mMismatch; }
    const QByteArray& Written() const { return mWritten; }
    // Write calls, failed ones included.
    int Writes() const { return mWrites; }
    int RealOpens() const { return mRealOpens; }
    int RealCloses() const { return mRealCloses; }
    int EmptyReads() const { return mEmptyReads; }

    int32_t Read(char* buffer, uint32_t maximum) override;
    int32_t ReadThrough(char* buffer, uint32_t maximum, char delimiter) override;
    int32_t Write(const char* buffer, uint32_t length) override;
    // Takes the answers that stand before the next expected write: what the
    // printer had sent before the command went out.
    void DiscardWaiting() override;
    const QByteArray& Discarded() const { return mDiscarded; }

    ConnectionType GetConnectionType() const override { return kConnectionUSB; }
    QString CopyTransportName() override { return QStringLiteral("Wire"); }
    PrinterStatus OpenLink() override;
    PrinterStatus CloseLink() override;

private:
    int32_t Deliver(char* buffer, uint32_t maximum, const char* delimiter);
    void SkipConsumedAnswers();

    FakeTickClock& mClock;
    std::vector<Step> mSteps;
    size_t mNext = 0;
    qsizetype mOffset = 0; // into the current step's bytes
    uint32_t mTicksPerEmptyRead = 6;
    bool mRandomChunks = false;
    std::mt19937 mRandom;
    PrinterStatus mOpenFailure = kPrinterOK;
    QByteArray mWritten;
    QByteArray mDiscarded;
    std::string mMismatch;
    bool mUp = false;
    int mRealOpens = 0;
    int mRealCloses = 0;
    int mEmptyReads = 0;
    int mWrites = 0;
};

// The real connection over a ScriptedTransport, with the script's set-up
// and checks at hand.
class ScriptedPrinter final : public PrinterConnection {
public:
    using Step = ScriptedTransport::Step;

    ScriptedPrinter(FakeTickClock& clock, std::vector<Step> steps, const PrinterConnectInfo& info = {});

    ScriptedTransport& Wire() { return mWire; }
    const ScriptedTransport& Wire() const { return mWire; }

    void SetTicksPerEmptyRead(uint32_t ticks) { mWire.SetTicksPerEmptyRead(ticks); }
    void SetRandomChunks(uint32_t seed) { mWire.SetRandomChunks(seed); }
    void FailNextOpen(PrinterStatus status) { mWire.FailNextOpen(status); }
    void Append(std::vector<Step> steps) { mWire.Append(std::move(steps)); }
    bool AllStepsConsumed() const { return mWire.AllStepsConsumed(); }
    const std::string& Mismatch() const { return mWire.Mismatch(); }
    const QByteArray& Written() const { return mWire.Written(); }
    int Writes() const { return mWire.Writes(); }
    int RealOpens() const { return mWire.RealOpens(); }
    int RealCloses() const { return mWire.RealCloses(); }
    int EmptyReads() const { return mWire.EmptyReads(); }
    const QByteArray& Discarded() const { return mWire.Discarded(); }

    using PrinterConnection::checkForDeath;
    using PrinterConnection::IsDeathTimerArmed;
    using PrinterConnection::resetDeathTimer;

private:
    ScriptedTransport& mWire;
};

// Concatenated scripts.
std::vector<ScriptedTransport::Step> Steps(std::initializer_list<std::vector<ScriptedTransport::Step>> parts);
// Hex dump for failure messages.
std::string Hex(const QByteArray& bytes);

// Records what the connection reported.
class RecordingProgressSink final : public ProgressSink {
public:
    RecordingProgressSink() { SetProgressSink(this); }
    ~RecordingProgressSink() override { SetProgressSink(nullptr); }
    void Status(const QString& key) override { statuses.append(key); }
    void Busy() override { ++busy; }
    void Reset() override {}

    QStringList statuses;
    int busy = 0;
};
