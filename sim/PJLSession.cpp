// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/PJLSession.h"

#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

const QByteArray kUEL = QByteArrayLiteral("\x1b%-12345X");
// A command line longer than this is garbage: it is dropped up to its LF.
constexpr qsizetype kLineLimit = 16 * 1024;

struct Token {
    QByteArray key; // upper case
    QByteArray value; // as sent, quotes removed
};

// "@PJL FSDOWNLOAD FORMAT:BINARY SIZE=6 NAME="a b"" gives FSDOWNLOAD,
// FORMAT:BINARY, SIZE=6, NAME=a b. PJL words are not case-sensitive; values are.
std::vector<Token> Tokenize(const QByteArray& text)
{
    std::vector<Token> tokens;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    // Each round consumes at least one character, so the loop ends on any input. A key runs to a
    // blank or '=', which leaves the colon of FORMAT:BINARY inside the key; a word without '='
    // gets an empty value.
    while (i < n) {
        while (i < n && isBlank(text[i]))
            ++i;
        if (i >= n)
            break;
        Token token;
        const qsizetype keyStart = i;
        while (i < n && !isBlank(text[i]) && text[i] != '=')
            ++i;
        token.key = text.mid(keyStart, i - keyStart).toUpper();
        if (i < n && text[i] == '=') {
            ++i;
            if (i < n && text[i] == '"') {
                // A quoted value may hold blanks. Without a closing quote it takes the rest of the
                // text.
                const qsizetype close = text.indexOf('"', i + 1);
                const qsizetype end = close < 0 ? n : close;
                token.value = text.mid(i + 1, end - i - 1);
                i = close < 0 ? n : close + 1;
            } else {
                const qsizetype valueStart = i;
                while (i < n && !isBlank(text[i]))
                    ++i;
                token.value = text.mid(valueStart, i - valueStart);
            }
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

// Gives the first token of that key, or null. The key must be passed in upper case, as Tokenize
// stores it, and the pointer is good only as long as the vector is unchanged.
const Token* Find(const std::vector<Token>& tokens, const char* key)
{
    for (const Token& token : tokens) {
        if (token.key == key)
            return &token;
    }
    return nullptr;
}

QByteArray EncodeUtf16BigEndian(const QString& text)
{
    QStringEncoder encoder(QStringConverter::Utf16BE);
    return encoder(text);
}

QByteArray BigEndian32(uint32_t value)
{
    // Highest byte first: 258 becomes 00 00 01 02.
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (24 - 8 * i)) & 0xff);
    return bytes;
}

// A stored file as the printer holds it, which is how FSUPLOAD sends it back:
// a profile with its byte pairs exchanged again, an info file as UTF-16
// big-endian, anything else as stored. Null when there is no such file.
QByteArray PrinterFormOfFile(const SimStore& store, const QByteArray& printerName)
{
    const QString path = store.LocalPath(printerName);
    QFile file(path);
    if (path.isEmpty() || !QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    // An empty file must not come back null, since FSUPLOAD takes null to mean that there is no
    // file.
    if (bytes.isNull())
        bytes = QByteArray("");
    if (path.endsWith(QLatin1String("_Pro_icc"))) {
        // An odd last byte stays where it is: ABCDE becomes BADCE.
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
            std::swap(bytes[i], bytes[i + 1]);
    } else if (path.endsWith(QLatin1String("_Information"))) {
        bytes = EncodeUtf16BigEndian(QString::fromUtf8(bytes));
    }
    return bytes;
}

} // namespace

// The store is held by reference and must outlive the session. The settings are copied, so later
// changes to the caller's do not reach it.
PJLSession::PJLSession(const SimStore& store, const SimPrinterSettings& settings, AnswerFunction answer)
    : mStore(store), mSettings(settings), mAnswer(std::move(answer))
{
}

PJLSession::~PJLSession() = default;

// Works in one of three states: counting off download data, skipping an overlong line, or
// gathering a line. The state lives in members, so the stream may be cut into calls at any byte.
// Data comes first, because its bytes may look like line ends or commands.
bool PJLSession::Feed(const char* data, size_t length)
{
    size_t i = 0;
    while (i < length) {
        if (mDataRemaining > 0) {
            // Never reaches past the announced size: with 10 bytes outstanding and 50 at hand, 10
            // are taken and the other 40 are read as command lines.
            const size_t take = static_cast<size_t>(std::min<uint64_t>(mDataRemaining, length - i));
            // What is stored and what is counted off are separate: with 100 bytes left to keep and
            // 300 taken, 100 are written but all 300 leave mDataRemaining, so the framing holds.
            if (mDownload && mKeepRemaining > 0) {
                const size_t keep = static_cast<size_t>(std::min<uint64_t>(mKeepRemaining, take));
                mDownload->Write(data + i, keep);
                mKeepRemaining -= keep;
            }
            i += take;
            mDataRemaining -= take;
            // The file is finished only when its last announced byte has arrived, which may be
            // several calls after the command.
            if (mDataRemaining == 0 && mDownload) {
                mDownload->Finish();
                mDownload.reset();
            } else if (mDataRemaining == 0 && !mDiscardedName.isEmpty()) {
                mStore.StoreEmptyFile(mDiscardedName, mDiscardedSize);
                mDiscardedName.clear();
            }
            continue;
        }
        const char c = data[i++];
        if (mDiscardingLine) {
            mDiscardingLine = c != '\n';
            continue;
        }
        mLine.append(c);
        // Tested at every byte, because a UEL has no line end of its own. Clearing here lets a
        // command that follows directly start on an empty line.
        if (mLine.endsWith(kUEL)) {
            // A job boundary; whatever stood before it on the line was noise.
            mLine.clear();
        } else if (c == '\n') {
            QByteArray line;
            // Empties mLine before the command runs, so the next line starts afresh.
            std::swap(line, mLine);
            if (line.startsWith(kUEL))
                line.remove(0, kUEL.size());
            if (line.toUpper().startsWith("@PJL FSDOWNLOAD")) {
                // On success mDataRemaining is set, and the byte after this LF is already data. On
                // false the rest of the buffer is left unread.
                if (!BeginDownload(line))
                    return false;
            } else {
                HandleLine(line);
            }
        } else if (mLine.size() > kLineLimit) {
            // The LF that ends the skipped line is dropped with it, and gathering resumes at the
            // byte after.
            mLine.clear();
            mDiscardingLine = true;
        }
    }
    return true;
}

void PJLSession::Answer(const QByteArray& echo, const QByteArray& text) { mAnswer(echo + text + '\f'); }

// The length counts the body alone; afterBody follows as bytes the length does not announce.
void PJLSession::AnswerBinary(const QByteArray& echo, const QByteArray& body)
{
    mAnswer(echo + BigEndian32(static_cast<uint32_t>(body.size())) + body + mSettings.afterBody + '\f');
}

// Sets up the state in which Feed consumes the data. False makes Feed end the link; true means
// reading can go on, also when the line was ignored.
bool PJLSession::BeginDownload(const QByteArray& line)
{
    const std::vector<Token> tokens = Tokenize(line.trimmed().mid(4));
    const Token* size = Find(tokens, "SIZE");
    // Stays false for a missing SIZE and for one that is no number, so both are treated alike.
    bool sizeOk = false;
    const qulonglong bytes = size ? size->value.toULongLong(&sizeOk) : 0;
    if (!sizeOk)
        return true; // no size, no way to frame the data: an ignored line
    const Token* name = Find(tokens, "NAME");
    // By now the sender is known to have data on its way, so a refusal has to end the link rather
    // than skip the line.
    if (!mSettings.fileSystem || !name || bytes > mStore.FreeBytes())
        return false;
    if (mSettings.discardProfiles && name->value.endsWith("_Pro_icc")) {
        mDataRemaining = bytes; // counted off, not kept
        mDiscardedName = name->value;
        mDiscardedSize = bytes;
        // Feed finishes a download only while counting off data, so one of zero bytes has to be
        // completed here.
        if (bytes == 0) {
            mStore.StoreEmptyFile(mDiscardedName, 0);
            mDiscardedName.clear();
        }
        return true;
    }
    mDownload = mStore.BeginDownload(name->value);
    if (!mDownload)
        return false;
    mDataRemaining = bytes;
    // Set anew for each stored download: the configured limit for a profile, otherwise a value no
    // download reaches, so everything is kept.
    mKeepRemaining =
        mSettings.profileKeepBytes && name->value.endsWith("_Pro_icc") ? *mSettings.profileKeepBytes : UINT64_MAX;
    // No data will follow to trigger the finish in Feed.
    if (bytes == 0) {
        mDownload->Finish();
        mDownload.reset();
    }
    return true;
}

// Parses a trimmed copy but echoes the line as it arrived. The first word picks the command and
// the second, where there is one, the category. A line that does not start with @PJL gets no
// answer.
void PJLSession::HandleLine(const QByteArray& line)
{
    const QByteArray text = line.trimmed();
    if (!text.toUpper().startsWith("@PJL"))
        return;
    const std::vector<Token> tokens = Tokenize(text.mid(4));
    if (tokens.empty())
        return;
    const QByteArray& command = tokens[0].key;
    const QByteArray category = tokens.size() > 1 ? tokens[1].key : QByteArray();

    if (command == "ECHO") {
        // The echoed line is the whole answer, with only the form feed added.
        mAnswer(line + '\f');
    } else if (command == "INFO") {
        if (category == "ID") {
            Answer(line, mSettings.model + "\r\n");
        } else if (category == "ZANFILESYS") {
            if (mSettings.fileSystem)
                Answer(line, "[1 VOLUME]\r\n\t1:\tHDD0\t" + QByteArray::number(mStore.FreeBytes()) + "\r\n");
            else
                Answer(line, "[0 VOLUME]\r\n");
        } else if (category == "ZANREVISION") {
            Answer(line, mSettings.profiles ? "CMSMDL=1.10\r\nENGINE=2.05\r\n" : "ENGINE=2.05\r\n");
        } else {
            Answer(line, "?\r\n");
        }
    } else if (command == "DINQUIRE" || command == "INQUIRE") {
        if (category == "ZANSUPPORTICCPROFILE" && mSettings.profiles)
            Answer(line, mSettings.iccVersions + "\r\n");
        else
            Answer(line, "?\r\n");
    } else if (command == "ZANRESOURCEREAD") {
        const Token* location = Find(tokens, "LOCATION");
        // The value of LOCATION is itself a list of words and is split a second time: its first
        // key names the resource, and KIND, START and END follow as tokens of their own.
        const std::vector<Token> request = Tokenize(location ? location->value : QByteArray());
        QString body;
        // Comes before any check of the request, so even a wrong LOCATION gets this text.
        if (mSettings.rawCatalogue) {
            body = *mSettings.rawCatalogue;
        } else if (request.empty() || request[0].key != "ICCPROFILEACCESSOR:GETINFO") {
            body = QStringLiteral("[Error]\r\nStatus=UnknownResource\r\n");
        } else if (!mSettings.profiles || !mSettings.fileSystem) {
            body = QStringLiteral("[Error]\r\nStatus=NotSupported\r\n");
        } else {
            const Token* kind = Find(request, "KIND");
            const Token* start = Find(request, "START");
            const Token* end = Find(request, "END");
            bool startOk = true;
            bool endOk = true;
            // A missing bound leaves its flag true and the range open on that side: START=5 alone
            // asks for 5 to INT32_MAX. A bound that is no number clears the flag and gives
            // BadRange.
            const int first = start ? start->value.toInt(&startOk) : 1;
            const int last = end ? end->value.toInt(&endOk) : INT32_MAX;
            bool found = false;
            bool kindKnown = false;
            if (!startOk || !endOk) {
                body = QStringLiteral("[Error]\r\nStatus=BadRange\r\n");
            } else {
                body = mStore.Catalogue(kind ? QString::fromLatin1(kind->value) : QString(), first, last, found,
                                        kindKnown);
                // An unknown kind is reported ahead of an empty result. NotFound needs a KIND in
                // the request; without one, the catalogue text goes out even when nothing was
                // found.
                if (!kindKnown)
                    body = QStringLiteral("[Error]\r\nStatus=BadKind\r\n");
                else if (kind && !found)
                    body = QStringLiteral("[Error]\r\nStatus=NotFound\r\n");
            }
        }
        AnswerBinary(line, EncodeUtf16BigEndian(body));
    } else if (command == "FSDIRLIST") {
        const Token* name = Find(tokens, "NAME");
        const QByteArray listing = name && mSettings.fileSystem ? mStore.DirectoryListing(name->value) : QByteArray();
        // A missing NAME, a printer without a file system and an empty listing all get the same
        // error.
        Answer(line, listing.isEmpty() ? QByteArray("FILEERROR=3\r\n") : listing);
    } else if (command == "FSUPLOAD") {
        // The echo, then exactly the bytes it states, with no form feed; a
        // file that is shorter than asked makes the echo state what follows.
        const Token* name = Find(tokens, "NAME");
        const Token* offset = Find(tokens, "OFFSET");
        const Token* size = Find(tokens, "SIZE");
        // The starting values make OFFSET optional, with 0 as its default, and SIZE required.
        bool offsetOk = true;
        bool sizeOk = false;
        const qsizetype from = offset ? offset->value.toLongLong(&offsetOk) : 0;
        const qsizetype count = size ? size->value.toLongLong(&sizeOk) : 0;
        const QByteArray stored =
            name && mSettings.fileSystem && mSettings.fileReads ? PrinterFormOfFile(mStore, name->value) : QByteArray();
        // An offset equal to the file's size is allowed and sends no data; only one beyond it is
        // an error.
        if (stored.isNull() || !offsetOk || !sizeOk || from < 0 || count < 0 || from > stored.size()) {
            Answer(line, "FILEERROR=3\r\n");
            return;
        }
        // mid stops at the end of the file: of 10 stored bytes, OFFSET=8 SIZE=5 yields 2, and the
        // echo is rebuilt to say SIZE=2.
        const QByteArray data = stored.mid(from, count);
        const QByteArray echo = data.size() == count ? line
                                                     : "@PJL FSUPLOAD FORMAT:BINARY NAME=\"" + name->value
                + "\" OFFSET=" + QByteArray::number(from) + " SIZE=" + QByteArray::number(data.size()) + "\r\n";
        // Bypasses Answer, which would add a form feed.
        mAnswer(echo + data);
    } else if (command == "FSMKDIR" || command == "FSDELETE" || command == "ZANWILDFSDELETE") {
        const Token* name = Find(tokens, "NAME");
        // These three commands send no answer, whether or not they are carried out.
        if (!name || !mSettings.fileSystem)
            return;
        if (command == "FSMKDIR")
            mStore.MakeDirectory(name->value);
        else if (command == "FSDELETE")
            mStore.DeleteFile(name->value);
        else
            mStore.DeleteMatching(name->value);
    }
    // Anything else is a command this printer ignores, as printers do.
}
