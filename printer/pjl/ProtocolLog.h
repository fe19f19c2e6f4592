// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// The protocol log: every exchange with a printer as lines of text, for a
// support request to be answered from. One line per event:
//
//   2026-12-18T20:31:05.120Z 127.0.0.1 > @PJL INFO ID
//   2026-12-18T20:31:05.128Z 127.0.0.1 < "Zan Color 9000"
//   2026-12-18T20:31:05.200Z 127.0.0.1 > @PJL FSDOWNLOAD FORMAT:BINARY SIZE=3144 NAME="..."
//   2026-12-18T20:31:05.200Z 127.0.0.1 > data 3144 bytes: 00 00 0c 48 ...
//   2026-12-18T20:31:25.210Z 127.0.0.1 ! @PJL INFO ID: kPrinterTimedOut (-3259): ...
//
// ">" is what was sent (each command line as it went out, without its CR LF;
// a download as its length and first bytes in hex), "<" each line of an
// answer's text (a binary body as its length and first bytes), "!" an
// exchange that failed, with its status name. Control characters show as
// \xNN. Discovery's community string is never logged; nothing else secret
// goes over PJL.
//
// Qt Core only. Events may come from several threads (tesselctl's
// many-printer runs); the sink is called under one lock, in order.

class ProtocolLogSink {
public:
    virtual ~ProtocolLogSink() = default;
    // One whole line, without its line end.
    virtual void LogLine(const QString& line) = 0;
};

// Installs the sink (null: no log); the caller keeps it alive while set.
void SetProtocolLogSink(ProtocolLogSink* sink);
bool ProtocolLogEnabled();

namespace ProtocolLog {
// How many bytes of a body or a download are shown in hex.
inline constexpr qsizetype kHeadBytes = 16;

void Request(const QByteArray& peer, const QByteArray& commandLine);
void Download(const QByteArray& peer, const QByteArray& commandLine, qsizetype size, const QByteArray& head);
// answerText: the answer without its binary body; bodySize, bodyHead: the body's.
void Answer(const QByteArray& peer, const QByteArray& answerText, qsizetype bodySize = 0,
            const QByteArray& bodyHead = {});
void Failure(const QByteArray& peer, const QByteArray& commandLine, int32_t status);

// For the tests: the visible form of printer text ("\x1b" for ESC).
QString Visible(const QByteArray& bytes);
QString Hex(const QByteArray& bytes);
} // namespace ProtocolLog
