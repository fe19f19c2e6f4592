// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/pjl/ProtocolLog.h"

#include "printer/PrinterStatus.h"

#include <QDateTime>
#include <QMutex>
#include <QMutexLocker>
#include <atomic>

namespace {

// Formats printer exchanges as timestamped lines of text and passes them to the one installed
// sink. Request, Download, Answer and Failure first test ProtocolLogEnabled, so nothing is
// formatted while no sink is set. They shape the text with Visible or Summary, and Emit adds time,
// peer and direction. The sink pointer is atomic so that this test needs no lock; gLock covers
// both the calls into the sink and its replacement.
std::atomic<ProtocolLogSink*> gSink {nullptr};
QMutex gLock;

void Emit(const QByteArray& peer, QChar direction, const QString& text)
{
    ProtocolLogSink* sink = gSink.load();
    if (!sink)
        return;
    const QString line = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) + QLatin1Char(' ')
        + ProtocolLog::Visible(peer.isEmpty() ? QByteArray("-") : peer) + QLatin1Char(' ') + direction
        + QLatin1Char(' ') + text;
    // The sink is loaded again under the lock because it may have been replaced since the first
    // test. SetProtocolLogSink stores under the same lock, so once it returns, the previous sink
    // gets no more calls. The lock is not recursive: a LogLine that logs through here would
    // deadlock.
    QMutexLocker locker(&gLock);
    if (ProtocolLogSink* current = gSink.load())
        current->LogLine(line);
}

QByteArray WithoutLineEnd(QByteArray line)
{
    // Without this, Visible would show the line end as \x0d\x0a.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

QString Summary(const char* what, qsizetype size, const QByteArray& head)
{
    QString text = QStringLiteral("%1 %2 bytes").arg(QLatin1String(what)).arg(size);
    // The dots mark a cut: 20 bytes with a head of 16 end in " ...", 16 bytes with the same head
    // do not.
    if (!head.isEmpty())
        text +=
            QStringLiteral(": ") + ProtocolLog::Hex(head) + (size > head.size() ? QStringLiteral(" ...") : QString());
    return text;
}

} // namespace

void SetProtocolLogSink(ProtocolLogSink* sink)
{
    QMutexLocker locker(&gLock);
    gSink.store(sink);
}

bool ProtocolLogEnabled() { return gSink.load() != nullptr; }

namespace ProtocolLog {

QString Visible(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the test for
        // control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            text += QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0'));
        else
            text += QLatin1Char(c);
    }
    // Bytes of 0x80 and up stay as they are, read as Latin-1; a log line
    // must not turn into something else for them.
    return text;
}

QString Hex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex(' ')); }

void Request(const QByteArray& peer, const QByteArray& commandLine)
{
    if (ProtocolLogEnabled())
        Emit(peer, QLatin1Char('>'), Visible(WithoutLineEnd(commandLine)));
}

void Download(const QByteArray& peer, const QByteArray& commandLine, qsizetype size, const QByteArray& head)
{
    if (!ProtocolLogEnabled())
        return;
    // Each Emit takes the lock by itself, so another thread's line can land between these two.
    Emit(peer, QLatin1Char('>'), Visible(WithoutLineEnd(commandLine)));
    Emit(peer, QLatin1Char('>'), Summary("data", size, head.left(kHeadBytes)));
}

void Answer(const QByteArray& peer, const QByteArray& answerText, qsizetype bodySize, const QByteArray& bodyHead)
{
    if (!ProtocolLogEnabled())
        return;
    // A null bodyHead means no body, while an empty one that is not null still logs "body 0
    // bytes". Testing isEmpty instead would lose that difference.
    if (answerText.isEmpty()) {
        // A summary alone, or a mark that the answer came and said nothing.
        if (bodySize > 0 || !bodyHead.isNull())
            Emit(peer, QLatin1Char('<'), Summary("body", bodySize, bodyHead.left(kHeadBytes)));
        else
            Emit(peer, QLatin1Char('<'), QStringLiteral("(no text)"));
        return;
    }
    QByteArray text = answerText;
    // Only CR LF pairs are folded; a lone CR stays in its line and shows as \x0d.
    text.replace("\r\n", "\n");
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The split leaves an empty last piece after a final line end.
        if (i == lines.size() - 1 && lines[i].isEmpty() && lines.size() > 1)
            break;
        Emit(peer, QLatin1Char('<'), Visible(lines[i]));
    }
    if (bodySize > 0 || !bodyHead.isNull())
        Emit(peer, QLatin1Char('<'), Summary("body", bodySize, bodyHead.left(kHeadBytes)));
}

void Failure(const QByteArray& peer, const QByteArray& commandLine, int32_t status)
{
    if (ProtocolLogEnabled())
        Emit(peer, QLatin1Char('!'),
             Visible(WithoutLineEnd(commandLine)) + QStringLiteral(": ") + PrinterStatusToString(status));
}

} // namespace ProtocolLog
