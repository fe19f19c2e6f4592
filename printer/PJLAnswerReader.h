#pragma once

#include "printer/PrinterConnection.h"

#include <QByteArray>
#include <cstdint>

// Delimits one PJL answer as its bytes arrive, in whatever pieces.
//
// An answer is the printer's echo of the command, then either text up to a
// form feed, or a 4-byte big-endian length, that many body bytes and text up
// to a form feed. The echo is either the first line (skip-line) or the exact
// command text, which may follow stale bytes of an earlier answer
// (match-echo). The form feed is not stored; bytes after it are dropped.
//
// The reader knows nothing of transports or time: the caller asks NextRead
// how much to read, reads it and hands it to Feed until Done. NextRead never
// asks for a byte beyond the end of the answer, so whatever follows the form
// feed stays in the transport. Feed copes with pieces shorter than asked.
class PJLAnswerReader {
public:
    enum class State : uint8_t { kSkipLine, kMatchEcho, kLength, kBody, kText, kDone };

    struct ReadRequest {
        uint32_t size;    // 1 or more
        bool delimited;   // stop after the first delimiter byte
        char delimiter;
    };

    // reply is cleared and filled as the answer arrives; it must outlive the
    // reader. An empty echo means skip-line.
    PJLAnswerReader(QByteArray& reply, PJLAnswer answer, const QByteArray& echo);

    ReadRequest NextRead() const;
    // Consumes count bytes (as many as NextRead asked for, or fewer).
    void Feed(const char* bytes, uint32_t count);
    bool Done() const { return mState == State::kDone; }
    State GetState() const { return mState; }

private:
    void EchoSeen();

    QByteArray& mReply;
    PJLAnswer mAnswer;
    QByteArray mEcho;
    State mState;
    uint32_t mWanted = 0;
    uint32_t mLength = 0;
    uint32_t mMatched = 0;
};
