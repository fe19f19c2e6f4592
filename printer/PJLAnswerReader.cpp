/*
 * Runs a state machine that cuts one printer answer out of a byte stream and appends its payload
 * to the caller's buffer. The caller alternates NextRead and Feed until Done; the current state
 * decides both how much to ask for and how the bytes are treated. Once the echo has passed, a text
 * answer goes straight to the text state, while a binary one goes through length and body first. A
 * form feed in the text state ends the answer.
 */
#include "printer/PJLAnswerReader.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr char kLineFeed = '\n';
constexpr char kFormFeed = '\f';
} // namespace

PJLAnswerReader::PJLAnswerReader(QByteArray& reply, PJLAnswer answer, const QByteArray& echo)
    : mReply(reply), mAnswer(answer), mEcho(echo), mState(echo.isEmpty() ? State::kSkipLine : State::kMatchEcho)
{
    mReply.clear();
}

PJLAnswerReader::ReadRequest PJLAnswerReader::NextRead() const
{
    const uint32_t bufferSize = PrinterConnection::kReadBufferSize;
    const uint32_t textSize = PrinterConnection::kTextReadSize;
    switch (mState) {
    case State::kSkipLine:
        return {textSize, true, kLineFeed};
    case State::kMatchEcho:
        // Never past the end of a complete echo, whatever the bytes turn out
        // to be: a match that restarts needs the whole echo again.
        return {std::min<uint32_t>(uint32_t(mEcho.size()) - mMatched, bufferSize), true, kLineFeed};
    // mWanted is at least 1 here: Feed leaves either state as soon as it reaches 0, and a zero
    // length skips the body state altogether.
    case State::kLength:
    case State::kBody:
        return {std::min(mWanted, bufferSize), false, 0};
    case State::kText:
    case State::kDone:
        break;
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

// One piece may cross several states, so each case consumes only its own bytes and the loop hands
// the rest to the next state.
void PJLAnswerReader::Feed(const char* bytes, uint32_t count)
{
    const char* p = bytes;
    const char* const end = bytes + count;
    while (p < end && mState != State::kDone) {
        switch (mState) {
        case State::kSkipLine: {
            const auto* lf = static_cast<const char*>(std::memchr(p, kLineFeed, size_t(end - p)));
            if (!lf) {
                p = end;
                break;
            }
            p = lf + 1;
            EchoSeen();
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
            // The first byte ends up highest: 00 00 01 02 gives 258. Without the uint8_t cast, a
            // byte above 7F could sign-extend and overwrite the upper bits.
            mLength = (mLength << 8) | uint8_t(*p++);
            if (--mWanted == 0) {
                mWanted = mLength;
                mState = mLength == 0 ? State::kText : State::kBody;
            }
            break;
        // The body is counted, not searched, so a form feed inside it is plain data.
        case State::kBody: {
            const uint32_t n = std::min<uint32_t>(mWanted, uint32_t(end - p));
            mReply.append(p, n);
            p += n;
            mWanted -= n;
            if (mWanted == 0)
                mState = State::kText;
            break;
        }
        case State::kText: {
            const auto* ff = static_cast<const char*>(std::memchr(p, kFormFeed, size_t(end - p)));
            if (!ff) {
                mReply.append(p, end - p);
                p = end;
                break;
            }
            // For a binary answer this text lands directly behind the body, with no separator in
            // the reply.
            mReply.append(p, ff - p);
            mState = State::kDone;
            break;
        }
        case State::kDone:
            break;
        }
    }
}
