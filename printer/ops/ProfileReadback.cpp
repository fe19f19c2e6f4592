// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/ops/ProfileReadback.h"
#include "base/LocalText.h"

#include "base/TickClock.h"
#include "printer/PrinterConnection.h"
#include "printer/PrinterStatus.h"
#include "printer/Progress.h"
#include "printer/pjl/PJLCommands.h"
#include "printer/pjl/ProtocolLog.h"
#include "profile/ColorProfile.h"
#include "profile/IccReader.h"
#include "profile/PrinterText.h"

#include <QList>

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

namespace {

// Stray bytes tolerated before the echo (status blocks, a form feed left by an
// earlier answer); a printer that sends more is not answering this request.
constexpr qsizetype kStrayLimit = 64 * 1024;
// An error text after the echo ends with a form feed within this much.
constexpr qsizetype kRefusalLimit = 1024;
// The error word that stands in the place of the data.
const QByteArray kFileError = QByteArrayLiteral("FILEERROR");

// The printer's silence timer of one answer, on the tick clock, the same
// time-out as every other wait of the connection's, and its cancel.
class SilenceTimer {
public:
    explicit SilenceTimer(const PrinterConnection& connection) : mConnection(connection) { Rearm(); }
    void Rearm() { mDeadline = TickCount() + mConnection.GetTimeoutTicks(); }
    // kPrinterOK while the wait may go on.
    PrinterStatus Expired()
    {
        ProgressDialogBusy();
        if (mConnection.IsCancelled())
            return kPrinterCancelled;
        return TicksUntil(mDeadline, TickCount()) <= 0 ? kPrinterTimedOut : kPrinterOK;
    }

private:
    const PrinterConnection& mConnection;
    uint32_t mDeadline = 0;
};

// One read that delivers at least one byte, or a negative status. delimited:
// never past the first LF.
int32_t ReadSome(PrinterConnection& connection, SilenceTimer& timer, char* buffer, uint32_t maximum, bool delimited)
{
    for (;;) {
        const int32_t got =
            delimited ? connection.ReadThrough(buffer, maximum, '\n') : connection.Read(buffer, maximum);
        if (got > 0) {
            timer.Rearm();
            return int32_t(std::min<uint32_t>(uint32_t(got), maximum));
        }
        if (got < 0)
            return got;
        if (const PrinterStatus expired = timer.Expired(); expired != kPrinterOK)
            return expired;
    }
}

// Exactly count bytes appended to into, read straight into it: a profile's
// body is not copied through a small buffer on its way. Room is made as the
// bytes come, not for what a printer claims it will send. With total, the
// amount read so far goes to the progress sink.
int32_t ReadExactly(PrinterConnection& connection, SilenceTimer& timer, QByteArray& into, qsizetype count,
                    qsizetype total = 0)
{
    constexpr qsizetype kReadChunk = 64 * 1024;
    constexpr qsizetype kRoomAtOnce = 16 * 1024 * 1024;
    qsizetype at = into.size();
    into.reserve(at + std::min(count, kRoomAtOnce));
    while (count > 0) {
        const qsizetype want = std::min(count, kReadChunk);
        into.resize(at + want);
        const int32_t got = ReadSome(connection, timer, into.data() + at, uint32_t(want), false);
        if (got < 0) {
            into.resize(at);
            return got;
        }
        at += got;
        count -= got;
        into.resize(at);
        if (total > 0)
            ProgressDialogAmount(into.size(), total);
    }
    return kPrinterOK;
}

// One line up to and including its LF, at most limit bytes of it.
int32_t ReadLine(PrinterConnection& connection, SilenceTimer& timer, QByteArray& line, qsizetype limit)
{
    line.clear();
    char buffer[PrinterConnection::kReadBufferSize];
    while (!line.endsWith('\n') && line.size() < limit) {
        const uint32_t room = uint32_t(std::min<qsizetype>(limit - line.size(), sizeof buffer));
        const int32_t got = ReadSome(connection, timer, buffer, room, true);
        if (got < 0)
            return got;
        line.append(buffer, got);
    }
    return kPrinterOK;
}

// The line from its "@PJL" on, upper case, without its line end; empty when
// it has none (a form feed or a UEL left before it is no part of it).
QByteArray PJLPart(const QByteArray& line)
{
    const QByteArray upper = line.toUpper();
    const qsizetype at = upper.indexOf("@PJL");
    return at < 0 ? QByteArray() : upper.mid(at).trimmed();
}

// The number after " SIZE=" in an echo line (upper case); nothing without one.
std::optional<uint64_t> SizeField(const QByteArray& upperLine)
{
    qsizetype at = upperLine.indexOf(" SIZE=");
    if (at < 0)
        return std::nullopt;
    at += 6;
    uint64_t value = 0;
    qsizetype digits = 0;
    for (; at < upperLine.size() && upperLine[at] >= '0' && upperLine[at] <= '9'; ++at, ++digits) {
        value = value * 10 + uint64_t(upperLine[at] - '0');
        if (value > std::numeric_limits<uint32_t>::max())
            return std::nullopt;
    }
    return digits > 0 ? std::optional<uint64_t>(value) : std::nullopt;
}

// Printer text for a message: printable, one line, not endless.
QString PlainPrinterText(const QByteArray& bytes)
{
    return OneLineText(QString::fromLatin1(bytes.left(200)).trimmed()).simplified();
}

// The answer to the FSUPLOAD already sent: the echo, then the data or an
// error text.
int32_t ReadUploadAnswer(PrinterConnection& connection, uint32_t size, PJLUploadReply& reply)
{
    SilenceTimer timer(connection);
    QByteArray line;
    qsizetype stray = 0;
    bool inStatusBlock = false;
    std::optional<uint64_t> echoedSize;
    for (;;) {
        if (stray >= kStrayLimit) {
            reply.refusal = line;
            return kPrinterOK;
        }
        const int32_t status = ReadLine(connection, timer, line, kStrayLimit);
        if (status < 0)
            return status;
        stray += line.size();
        if (inStatusBlock) {
            // A status block the printer sends when it likes, through its
            // form feed; what follows the form feed on that line counts.
            const qsizetype end = line.lastIndexOf('\f');
            if (end < 0)
                continue;
            inStatusBlock = false;
            line = line.mid(end + 1);
        }
        const QByteArray pjl = PJLPart(line);
        if (pjl.startsWith("@PJL FSUPLOAD")) {
            echoedSize = SizeField(pjl);
            break;
        }
        if (pjl.startsWith("@PJL USTATUS"))
            inStatusBlock = !line.contains('\f');
    }

    const qsizetype wanted = qsizetype(echoedSize ? std::min<uint64_t>(*echoedSize, size) : size);
    // A refusing printer puts its error word where the data would begin.
    const qsizetype head = std::min<qsizetype>(wanted, kFileError.size());
    int32_t status = ReadExactly(connection, timer, reply.data, head);
    if (status < 0)
        return status;
    if (head == kFileError.size() && reply.data.toUpper() == kFileError) {
        reply.refusal = reply.data;
        reply.data.clear();
        char c = 0;
        while (!reply.refusal.endsWith('\f') && reply.refusal.size() < kRefusalLimit) {
            status = ReadSome(connection, timer, &c, 1, false);
            if (status < 0)
                return status;
            reply.refusal.append(c);
        }
        reply.refusal = reply.refusal.trimmed();
        if (reply.refusal.endsWith('\f'))
            reply.refusal.chop(1);
        reply.refusal = reply.refusal.trimmed();
        return kPrinterOK;
    }
    return ReadExactly(connection, timer, reply.data, wanted - head, wanted);
}

} // namespace

QByteArray PJLUploadCommand(const QByteArray& name, uint32_t offset, uint32_t size)
{
    return "@PJL FSUPLOAD FORMAT:BINARY NAME=\"" + name + "\" OFFSET=" + QByteArray::number(offset)
        + " SIZE=" + QByteArray::number(size) + "\r\n";
}

std::optional<uint64_t> ListedFileSize(const QByteArray& listing, const QByteArray& fileName)
{
    if (fileName.isEmpty())
        return std::nullopt;
    for (QByteArray line : listing.split('\n')) {
        line = line.trimmed();
        if (!line.startsWith(fileName) || line.size() == fileName.size()
            || (line[fileName.size()] != ' ' && line[fileName.size()] != '\t'))
            continue;
        const QByteArray fields = ' ' + line.mid(fileName.size()).simplified().toUpper();
        if (!fields.contains(" TYPE=FILE"))
            continue;
        return SizeField(fields);
    }
    return std::nullopt;
}

namespace {

void ExchangeInPlace(char* bytes, qsizetype size)
{
    for (qsizetype i = 0; i + 1 < size; i += 2)
        std::swap(bytes[i], bytes[i + 1]);
}

} // namespace

QByteArray ExchangeBytePairs(const QByteArray& bytes)
{
    QByteArray out(bytes.size(), Qt::Uninitialized);
    // Through plain pointers: QByteArray's operator[] checks for sharing on
    // every byte, most of a backup's own time.
    const char* in = bytes.constData();
    char* to = out.data();
    const qsizetype pairs = bytes.size() / 2;
    for (qsizetype i = 0; i < pairs; ++i) {
        to[2 * i] = in[2 * i + 1];
        to[2 * i + 1] = in[2 * i];
    }
    if (bytes.size() % 2)
        to[bytes.size() - 1] = in[bytes.size() - 1];
    return out;
}

PJLUploadReply PJLUpload(PrinterConnection& connection, const QByteArray& name, uint32_t offset, uint32_t size)
{
    PJLUploadReply reply;
    if (!IsSafePJLName(name)) {
        reply.status = kPrinterBadArgument;
        return reply;
    }
    const QByteArray command = PJLUploadCommand(name, offset, size);
    const QByteArray peer = connection.GetConnectionInfo() ? connection.GetConnectionInfo()->address : QByteArray();
    ProtocolLog::Request(peer, command);
    int32_t status = connection.Open();
    if (status < 0) {
        reply.status = status;
        ProtocolLog::Failure(peer, command, status);
        return reply;
    }
    // Nothing that arrived before the command can be its answer.
    connection.DiscardWaiting();
    // The opening UEL and the command in one write: a printer woken by the
    // UEL alone would wait again for the rest.
    const QByteArray request = QByteArray(kPJLUniversalExit) + command;
    status = connection.Write(request.constData(), uint32_t(request.size()));
    if (status >= 0)
        status = ReadUploadAnswer(connection, size, reply);
    // The closing UEL goes out only after a complete answer.
    if (status >= 0)
        status = connection.SendUEL();
    connection.Close();
    reply.status = status > 0 ? kPrinterOK : status;
    if (reply.status != kPrinterOK) {
        reply.data.clear();
        ProtocolLog::Failure(peer, command, reply.status);
    }
    return reply;
}

QString StoredProfile::Explanation() const
{
    switch (outcome) {
    case kRead: return LocalText("ReadbackRead", "read back");
    case kNoAnswer:
        return LocalText("ReadbackFailed", "reading %1 back failed: %2")
            .arg(QString::fromUtf8(name), PrinterStatusToString(status));
    case kNotListed:
        return printerSaid.isEmpty()
            ? LocalText("ReadbackNotListed", "the printer does not list the file %1").arg(QString::fromUtf8(name))
            : LocalText("ReadbackNotListedSaid", "the printer does not list the file %1 (it said: %2)")
                  .arg(QString::fromUtf8(name), printerSaid);
    case kRefused:
        return LocalText("ReadbackRefused", "the printer refused to read %1 back (it said: %2)")
            .arg(QString::fromUtf8(name), printerSaid);
    case kNotAProfile:
        return LocalText("ReadbackNotAProfile", "what the printer sent for %1 is not the stored profile: %2")
            .arg(QString::fromUtf8(name), problem);
    }
    return {};
}

ProfileReadback::ProfileReadback(PrinterConnection& connection) : mConnection(connection) {}

StoredProfile ProfileReadback::Read(ZanType kind, uint32_t profileID)
{
    ProgressDialogStatus(QStringLiteral("ProgressReadingProfile"));
    StoredProfile result;
    // The names the upload used, from the configured printer paths.
    ColorProfile record;
    record.SetZanType(kind);
    record.SetProfileID(profileID);
    result.name = record.GetName();
    const qsizetype split = result.name.lastIndexOf('\\');
    if (result.name.isEmpty() || split < 0) {
        result.outcome = StoredProfile::kNoAnswer;
        result.status = kPrinterBadKind;
        return result;
    }
    const QByteArray directory = result.name.left(split);
    const QByteArray fileName = result.name.mid(split + 1);

    auto listing = mListings.find(directory);
    if (listing == mListings.end()) {
        QByteArray reply;
        const int32_t status = mConnection.PJLGetDirectoryListing(directory, reply);
        if (status != kPrinterOK) {
            result.outcome = StoredProfile::kNoAnswer;
            result.status = status;
            return result;
        }
        listing = mListings.emplace(directory, reply).first;
    }
    const std::optional<uint64_t> listed = ListedFileSize(listing->second, fileName);
    if (!listed) {
        result.outcome = StoredProfile::kNotListed;
        if (listing->second.toUpper().contains(kFileError))
            result.printerSaid = PlainPrinterText(listing->second.mid(listing->second.toUpper().indexOf(kFileError)));
        return result;
    }
    result.listedSize = *listed;
    if (*listed < uint64_t(kIccHeaderSize) || *listed > uint64_t(std::numeric_limits<int32_t>::max())) {
        result.outcome = StoredProfile::kNotAProfile;
        result.problem = QStringLiteral("the printer lists %1 bytes, no size a profile can have").arg(*listed);
        return result;
    }

    PJLUploadReply reply = PJLUpload(mConnection, result.name, 0, uint32_t(*listed));
    if (reply.status != kPrinterOK) {
        result.outcome = StoredProfile::kNoAnswer;
        result.status = reply.status;
        return result;
    }
    if (!reply.refusal.isEmpty()) {
        result.outcome = StoredProfile::kRefused;
        result.printerSaid = PlainPrinterText(reply.refusal);
        return result;
    }
    // In place: the reply's array becomes the profile's.
    QByteArray bytes = std::move(reply.data);
    ExchangeInPlace(bytes.data(), bytes.size());
    result.outcome = StoredProfile::kNotAProfile;
    if (uint64_t(bytes.size()) != *listed) {
        result.problem = QStringLiteral("%1 bytes of the %2 listed").arg(bytes.size()).arg(*listed);
        return result;
    }
    const Result<IccFileFacts> facts = ReadIccBytes(bytes, QString(), QString());
    if (!facts) {
        result.problem = facts.reason();
        return result;
    }
    if (facts->header.size != *listed) {
        result.problem =
            QStringLiteral("its header states %1 bytes, the printer lists %2").arg(facts->header.size).arg(*listed);
        return result;
    }
    result.outcome = StoredProfile::kRead;
    result.bytes = std::move(bytes);
    return result;
}
