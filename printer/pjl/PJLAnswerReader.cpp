// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/pjl/PJLAnswerReader.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {
constexpr char kLineFeed = '\n';
constexpr char kFormFeed = '\f';
// An echo line longer than this is no echo of a command we send (those are
// bounded at 1024 bytes).
constexpr qsizetype kEchoLineLimit = 4096;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// The words of a line, upper case, one blank between them.
QByteArray Normalized(const QByteArray& line)
{
    QByteArray out;
    out.reserve(line.size());
    bool blank = false;
    for (const char c : line) {
        if (IsBlank(c)) {
            blank = !out.isEmpty();
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        out += Upper(c);
    }
    return out;
}

} // namespace

bool IsEchoOf(const QByteArray& line, const QByteArray& command) { return Normalized(line) == Normalized(command); }

bool IsStatusLine(const QByteArray& line)
{
    static const QByteArray kStatus("@PJL USTATUS");
    const QByteArray words = Normalized(line);
    return words == kStatus || words.startsWith(kStatus + ' ');
}

PJLAnswerReader::PJLAnswerReader(QByteArray& reply, PJLAnswer answer, const QByteArray& echo, const QByteArray& request)
    : mReply(reply), mAnswer(answer), mEcho(echo), mRequest(request),
      mState(echo.isEmpty() ? State::kSkipLine : State::kMatchEcho)
{
    mReply.clear();
}

PJLAnswerReader::ReadRequest PJLAnswerReader::NextRead() const
{
    const uint32_t bufferSize = PJLSession::kReadBufferSize;
    const uint32_t textSize = PJLSession::kTextReadSize;
    switch (mState) {
    case State::kSkipLine: return {textSize, true, kLineFeed};
    case State::kMatchEcho:
        // Never past the end of a complete echo, whatever the bytes turn out
        // to be: a match that restarts needs the whole echo again.
        return {std::min<uint32_t>(uint32_t(mEcho.size()) - mMatched, bufferSize), true, kLineFeed};
    case State::kLength:
    case State::kBody: return {std::min(mWanted, bufferSize), false, 0};
    case State::kSkipStatus:
    case State::kText:
    case State::kDone:
    case State::kFailed: break;
    }
    return {textSize, true, kFormFeed};
}

void PJLAnswerReader::EchoSeen()
{
    if (mAnswer == PJLAnswer::kBinary) {
        mState = State::kLength;
        mWanted = 4;
        mLength = 0;
    } else {
        mState = State::kText;
    }
}

void PJLAnswerReader::Fail(PrinterStatus status)
{
    mState = State::kFailed;
    mFailure = status;
}

void PJLAnswerReader::LineSeen()
{
    const QByteArray line = std::exchange(mLine, QByteArray());
    if (Normalized(line).isEmpty())
        return; // a blank line between blocks
    if (mRequest.isEmpty() && !IsStatusLine(line)) {
        EchoSeen();
        return;
    }
    // The echo or a status block may follow the cut-off rest of something
    // older on the same line: each "@PJL" on it may start them.
    for (qsizetype at = line.indexOf('@'); at >= 0; at = line.indexOf('@', at + 1)) {
        const QByteArray from = line.mid(at);
        if (IsStatusLine(from)) {
            mState = State::kSkipStatus;
            return;
        }
        if (!mRequest.isEmpty() && IsEchoOf(from, mRequest)) {
            EchoSeen();
            return;
        }
    }
    Fail(kPrinterUnexpectedAnswer);
}

void PJLAnswerReader::Feed(const char* bytes, uint32_t count)
{
    const char* p = bytes;
    const char* const end = bytes + count;
    while (p < end && !Done()) {
        const char* const start = p;
        const bool inBody = mState == State::kBody;
        switch (mState) {
        case State::kSkipLine: {
            const auto* lf = static_cast<const char*>(std::memchr(p, kLineFeed, size_t(end - p)));
            const char* const stop = lf ? lf + 1 : end;
            mLine.append(p, stop - p);
            p = stop;
            if (lf)
                LineSeen();
            else if (mLine.size() > kEchoLineLimit)
                Fail(kPrinterUnexpectedAnswer);
            break;
        }
        case State::kSkipStatus: {
            const auto* ff = static_cast<const char*>(std::memchr(p, kFormFeed, size_t(end - p)));
            p = ff ? ff + 1 : end;
            if (ff)
                mState = State::kSkipLine;
            break;
        }
        case State::kMatchEcho: {
            const char c = *p++;
            if (c == mEcho[mMatched]) {
                ++mMatched;
            } else {
                // Start again, and let the byte that broke the match begin
                // the next one.
                mMatched = (c == mEcho[0]) ? 1 : 0;
            }
            if (mMatched == uint32_t(mEcho.size()))
                EchoSeen();
            break;
        }
        case State::kLength:
            mLength = (mLength << 8) | uint8_t(*p++);
            if (--mWanted == 0) {
                // A length no real answer reaches is not waited for.
                if (mLength > PJLSession::kAnswerBodyLimit) {
                    Fail(kPrinterAnswerTooLong);
                    break;
                }
                mWanted = mLength;
                mState = mLength == 0 ? State::kText : State::kBody;
            }
            break;
        case State::kBody: {
            const uint32_t n = std::min<uint32_t>(mWanted, uint32_t(end - p));
            mReply.append(p, n);
            mBodySize += n;
            p += n;
            mWanted -= n;
            if (mWanted == 0)
                mState = State::kText;
            break;
        }
        case State::kText: {
            const auto* ff = static_cast<const char*>(std::memchr(p, kFormFeed, size_t(end - p)));
            // Not a byte of text past the limit is kept.
            if (mOutsideBody + uint64_t((ff ? ff : end) - p) > PJLSession::kAnswerTextLimit) {
                Fail(kPrinterAnswerTooLong);
                break;
            }
            if (!ff) {
                mReply.append(p, end - p);
                p = end;
                break;
            }
            mReply.append(p, ff - p);
            p = ff + 1;
            mState = State::kDone;
            break;
        }
        case State::kDone:
        case State::kFailed: break;
        }
        // Everything outside a body counts against one limit, whatever state
        // it was read in.
        if (!inBody) {
            mOutsideBody += uint64_t(p - start);
            if (mOutsideBody > PJLSession::kAnswerTextLimit && !Done())
                Fail(kPrinterAnswerTooLong);
        }
    }
}
