// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printer/pjl/PJLSession.h"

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
// In skip-line, whole unsolicited status blocks ("@PJL USTATUS ...", up to
// their form feed) before the echo are dropped, and when the request is
// known the first other line must be its echo, compared without regard to
// letter case or the width of blanks, as printers differ there. Any other
// line fails the answer (kPrinterUnexpectedAnswer): it is not the answer to
// this request, and taking it for one would report a wrong answer as the
// printer's.
//
// Every answer is bounded: a body may announce at most
// PJLSession::kAnswerBodyLimit bytes, and the bytes outside the body
// (echo, status blocks, stale bytes, text) may come to at most
// PJLSession::kAnswerTextLimit; past either the answer fails
// (kPrinterAnswerTooLong) without waiting for the rest.
//
// The reader knows nothing of transports or time: the caller asks NextRead
// how much to read, reads it and hands it to Feed until Done. NextRead never
// asks for a byte beyond the end of the answer, so whatever follows the form
// feed stays in the transport. Feed copes with pieces shorter than asked.
class PJLAnswerReader {
public:
    enum class State : uint8_t { kSkipLine, kSkipStatus, kMatchEcho, kLength, kBody, kText, kDone, kFailed };

    struct ReadRequest {
        uint32_t size; // 1 or more
        bool delimited; // stop after the first delimiter byte
        char delimiter;
    };

    // reply is cleared and filled as the answer arrives; it must outlive the
    // reader. An empty echo means skip-line; request is then the command
    // line whose echo starts the answer (empty: any line that is no status
    // block).
    PJLAnswerReader(QByteArray& reply, PJLAnswer answer, const QByteArray& echo, const QByteArray& request = {});

    ReadRequest NextRead() const;
    // Consumes count bytes (as many as NextRead asked for, or fewer).
    void Feed(const char* bytes, uint32_t count);
    // True once the answer is complete or has failed.
    bool Done() const { return mState == State::kDone || mState == State::kFailed; }
    State GetState() const { return mState; }
    // kPrinterOK, or why the answer failed.
    PrinterStatus GetFailure() const { return mFailure; }
    // The number of reply bytes that came in the body of a binary answer;
    // the rest of the reply is the text after it.
    qsizetype GetBodySize() const { return mBodySize; }

private:
    void EchoSeen();
    void LineSeen();
    void Fail(PrinterStatus status);

    QByteArray& mReply;
    PJLAnswer mAnswer;
    QByteArray mEcho;
    QByteArray mRequest;
    QByteArray mLine;
    State mState;
    uint32_t mWanted = 0;
    uint32_t mLength = 0;
    uint32_t mMatched = 0;
    uint64_t mOutsideBody = 0;
    qsizetype mBodySize = 0;
    PrinterStatus mFailure = kPrinterOK;
};

// True when line (CR LF or not) is the echo of command: the same words,
// compared without regard to ASCII letter case, however many blanks or tabs
// stand between them.
bool IsEchoOf(const QByteArray& line, const QByteArray& command);
// True when line starts an unsolicited status block ("@PJL USTATUS", in any
// letter case).
bool IsStatusLine(const QByteArray& line);
