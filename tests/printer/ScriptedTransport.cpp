// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScriptedTransport.h"

#include <algorithm>
#include <cstring>

// Plays the printer's end of a connection from a list of steps. Reads and writes share one
// position, mNext for the step and mOffset for the progress within it, so the script's order binds
// both directions. Writes are compared with the expected bytes, and reads hand out answers or,
// finding none, advance the fake clock. A wrong write does not fail the call: it is kept in
// mMismatch, which a test has to check at the end together with AllStepsConsumed.
QByteArray Uel() { return QByteArray("\x1b%-12345X"); }

std::vector<ScriptedTransport::Step> Steps(std::initializer_list<std::vector<ScriptedTransport::Step>> parts)
{
    std::vector<ScriptedTransport::Step> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::string Hex(const QByteArray& bytes)
{
    std::string out;
    static const char digits[] = "0123456789abcdef";
    for (const char c : bytes) {
        // Plain char may be signed, and a byte from 0x80 up would then give a negative index into
        // digits.
        const auto b = static_cast<unsigned char>(c);
        if (!out.empty())
            out += ' ';
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

ScriptedTransport::ScriptedTransport(FakeTickClock& clock, std::vector<Step> steps)
    : mClock(clock), mSteps(std::move(steps))
{
}

// The base class takes ownership of the transport, so the reference is fetched back from it
// afterwards. The cast holds because this constructor created the object.
ScriptedPrinter::ScriptedPrinter(FakeTickClock& clock, std::vector<Step> steps, const PrinterConnectInfo& info)
    : PrinterConnection(std::make_unique<ScriptedTransport>(clock, std::move(steps)), info),
      mWire(static_cast<ScriptedTransport&>(Transport()))
{
}

void ScriptedTransport::SetRandomChunks(uint32_t seed)
{
    mRandomChunks = true;
    mRandom.seed(seed);
}

// Leaves the current position alone, so a script can grow while it is played. Steps added behind a
// Silence are never reached.
void ScriptedTransport::Append(std::vector<Step> steps)
{
    for (auto& step : steps)
        mSteps.push_back(std::move(step));
}

PrinterStatus ScriptedTransport::OpenLink()
{
    // The exchange clears the failure, so only one attempt fails; it is not counted in mRealOpens.
    if (mOpenFailure != kPrinterOK)
        return std::exchange(mOpenFailure, kPrinterOK);
    ++mRealOpens;
    mUp = true;
    return kPrinterOK;
}

PrinterStatus ScriptedTransport::CloseLink()
{
    ++mRealCloses;
    mUp = false;
    return kPrinterOK;
}

void ScriptedTransport::DiscardWaiting()
{
    if (!mUp)
        return;
    SkipConsumedAnswers();
    while (mNext < mSteps.size() && mSteps[mNext].kind == Step::kAnswer) {
        // Of an answer already read in part, only the unread rest is recorded.
        mDiscarded += mSteps[mNext].bytes.mid(mOffset);
        ++mNext;
        mOffset = 0;
    }
}

// Moves past answers read to their end, and past empty ones, so that the callers see the step that
// is really next.
void ScriptedTransport::SkipConsumedAnswers()
{
    while (mNext < mSteps.size() && mSteps[mNext].kind == Step::kAnswer && mOffset >= mSteps[mNext].bytes.size()) {
        ++mNext;
        mOffset = 0;
    }
}

// Returns the number of bytes handed over, 0 when there is nothing to read, or the status of a
// scripted failure.
int32_t ScriptedTransport::Deliver(char* buffer, uint32_t maximum, const char* delimiter)
{
    if (!mUp)
        return kPrinterNotConnected;
    SkipConsumedAnswers();
    if (mNext < mSteps.size() && mSteps[mNext].kind == Step::kReadFailure) {
        return mSteps[mNext++].status;
    }
    // Here mOffset counts ticks instead of bytes. Pause(10) at 6 ticks a read lasts two empty
    // reads: 6 is below 10, 12 ends it.
    if (mNext < mSteps.size() && mSteps[mNext].kind == Step::kPause) {
        ++mEmptyReads;
        mClock.Advance(mTicksPerEmptyRead);
        mOffset += mTicksPerEmptyRead;
        if (mOffset >= mSteps[mNext].status) {
            ++mNext;
            mOffset = 0;
        }
        return 0;
    }
    // The step stays in place: an expected write must still come, and a Silence never ends.
    if (mNext >= mSteps.size() || mSteps[mNext].kind != Step::kAnswer) {
        ++mEmptyReads;
        mClock.Advance(mTicksPerEmptyRead);
        return 0;
    }
    const QByteArray& bytes = mSteps[mNext].bytes;
    uint32_t count = std::min<uint32_t>(maximum, uint32_t(bytes.size() - mOffset));
    if (mRandomChunks && count > 1)
        count = std::uniform_int_distribution<uint32_t>(1, count)(mRandom);
    // The search covers only the piece chosen above and includes the delimiter: in "AB\nCD" a line
    // feed at index 2 gives a count of 3. If it is not found, the whole piece goes out.
    if (delimiter) {
        if (const void* found = std::memchr(bytes.constData() + mOffset, *delimiter, count))
            count = uint32_t(static_cast<const char*>(found) - (bytes.constData() + mOffset)) + 1;
    }
    std::memcpy(buffer, bytes.constData() + mOffset, count);
    mOffset += count;
    // Done right away so that AllStepsConsumed holds once the last byte has been read.
    SkipConsumedAnswers();
    return int32_t(count);
}

int32_t ScriptedTransport::Read(char* buffer, uint32_t maximum) { return Deliver(buffer, maximum, nullptr); }

int32_t ScriptedTransport::ReadThrough(char* buffer, uint32_t maximum, char delimiter)
{
    // Without random chunks, keep the one-byte reads of an unbuffered transport.
    if (!mRandomChunks)
        return PrinterTransport::ReadThrough(buffer, maximum, delimiter);
    return Deliver(buffer, maximum, &delimiter);
}

int32_t ScriptedTransport::Write(const char* buffer, uint32_t length)
{
    if (!mUp)
        return kPrinterNotConnected;
    ++mWrites;
    const QByteArray data(buffer, length);
    SkipConsumedAnswers();
    if (mNext < mSteps.size() && mSteps[mNext].kind == Step::kWriteFailure)
        return mSteps[mNext++].status;
    // After the first mismatch, writes are only recorded and reported as complete, so the message
    // keeps naming the first difference.
    if (!mMismatch.empty()) {
        mWritten += data;
        return int32_t(length);
    }
    // A write may cover the expected bytes in several calls, and one call
    // may cover several expected writes in a row; running into a failure
    // step, it fails there with what came before it taken.
    qsizetype at = 0;
    while (at < data.size()) {
        if (mNext < mSteps.size() && mSteps[mNext].kind == Step::kWriteFailure) {
            mWritten += data.left(at);
            return mSteps[mNext++].status;
        }
        if (mNext >= mSteps.size() || mSteps[mNext].kind != Step::kWrite) {
            mMismatch = "unexpected write: " + Hex(data.mid(at));
            break;
        }
        const QByteArray& expected = mSteps[mNext].bytes;
        // Takes the shorter of what is still expected and what is still to be checked. If the 9
        // bytes of a UEL arrive as 4 and 5, the first call leaves mOffset at 4 and the second
        // compares the other 5.
        const QByteArray want = expected.mid(mOffset, data.size() - at);
        if (want != data.mid(at, want.size())) {
            mMismatch =
                "write differs\n  expected: " + Hex(expected.mid(mOffset)) + "\n  written:  " + Hex(data.mid(at));
            break;
        }
        at += want.size();
        mOffset += want.size();
        if (mOffset == expected.size()) {
            ++mNext;
            mOffset = 0;
        }
    }
    mWritten += data;
    return int32_t(length);
}
