// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/SimStore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fnmatch.h>
#include <sys/statvfs.h>
#include <utility>
#include <vector>

namespace {

// The directory every profile lives below, and one entry per kind: the
// directory word, the catalogue's section head and the number check's word.
const char* const kAddonPath = "1/common/smaps_env/color/addon";

struct KindEntry {
    const char* directory;
    const char* head;
    const char* checkWord;
};
// The row order is the order of the sections in the catalogue. The last row is the only one whose
// words differ: a check for LINK reads the directory linked and prints heads such as [LINKED7].
constexpr KindEntry kKinds[] = {
    {"rgb", "RGB", "RGB"},
    {"printer", "PRINTER", "PRINTER"},
    {"cmyk", "CMYK", "CMYK"},
    {"linked", "LINKED", "LINK"},
};

// The largest info file read for the catalogue; anything longer is not an
// info file the client wrote.
constexpr qint64 kInfoFileLimit = 64 * 1024;

// Stateless makes a sequence cut off at the end of bytes count as an error too. The conversion
// runs at the assignment to out, so hasError has to be asked after it; out is written even when
// the result is false.
bool DecodeUtf8(const QByteArray& bytes, QString& out)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    out = decoder(bytes);
    return !decoder.hasError();
}

// Exchanges the two bytes of each of pairs pairs. Runs of a fixed length of
// 16-bit words make a loop that the compiler turns into vector shifts, also
// at -O2.
void SwapPairs(const char* __restrict in, char* __restrict out, size_t pairs)
{
    // With 37 pairs, two runs cover pairs 0 to 31 and the plain loop below does the other 5.
    constexpr size_t kRun = 16;
    size_t p = 0;
    for (; p + kRun <= pairs; p += kRun) {
        uint16_t words[kRun];
        // Copied through memcpy because in may start at an odd address: Write passes data + 1
        // after completing a split pair.
        std::memcpy(words, in + 2 * p, sizeof words);
        for (uint16_t& word : words)
            word = static_cast<uint16_t>((word << 8) | (word >> 8));
        std::memcpy(out + 2 * p, words, sizeof words);
    }
    for (; p < pairs; ++p) {
        out[2 * p] = in[2 * p + 1];
        out[2 * p + 1] = in[2 * p];
    }
}

// Keeps one path part from leading out of its directory: ".." would climb and a slash would add
// levels on the host. Backslashes need no test, since LocalPath has already split on them.
bool IsAcceptableComponent(const QString& part)
{
    if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
        return false;
    for (QChar c : part) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char('/') || c == QLatin1Char(':'))
            return false;
    }
    return true;
}

} // namespace

SimStore::SimStore(const QString& root, std::optional<uint64_t> freeBytes) : mRoot(QDir(root).absolutePath())
{
    QDir().mkpath(mRoot);
    // Capacity is fixed once, counting what is already stored: 1000 bytes free with 300 stored
    // gives 1300, so FreeBytes starts at 1000 and reports 800 after a further 200 bytes.
    if (freeBytes)
        mCapacity = *freeBytes + UsedBytes();
}

QString SimStore::LocalPath(const QByteArray& printerName) const
{
    QString name;
    if (!DecodeUtf8(printerName, name))
        return {};
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return {};
    const QString volume = name.left(colon);
    // isDigit also accepts digits of other scripts, hence the second test for ASCII.
    for (QChar c : volume) {
        if (!c.isDigit() || c.unicode() > 0x7f)
            return {};
    }
    QString rest = name.mid(colon + 1);
    // "1:" alone names the volume's own directory, but "1:abc" without the backslash is refused.
    if (!rest.isEmpty() && !rest.startsWith(QLatin1Char('\\')))
        return {};
    rest = rest.mid(1);
    // One closing backslash is tolerated, so "1:\a\" equals "1:\a". A doubled one inside the path
    // leaves an empty part, which the loop below refuses.
    if (rest.endsWith(QLatin1Char('\\')))
        rest.chop(1);

    QString path = mRoot + QLatin1Char('/') + volume;
    if (rest.isEmpty())
        return path;
    for (const QString& part : rest.split(QLatin1Char('\\'))) {
        if (!IsAcceptableComponent(part))
            return {};
        path += QLatin1Char('/') + part;
    }
    return path;
}

// Walks the whole tree on every call, so nothing has to be kept in step when files come and go.
// Hidden files are included, which counts the temporary files of downloads still under way.
uint64_t SimStore::UsedBytes() const
{
    uint64_t used = 0;
    QDirIterator it(mRoot, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        used += static_cast<uint64_t>(it.fileInfo().size());
    }
    return used;
}

uint64_t SimStore::FreeBytes() const
{
    if (mCapacity) {
        const uint64_t used = UsedBytes();
        // Stored files can outgrow the capacity, since writing does not check it; the unsigned
        // difference would then wrap to a huge number.
        return used < *mCapacity ? *mCapacity - used : 0;
    }
    struct statvfs info {};
    if (statvfs(QFile::encodeName(mRoot).constData(), &info) != 0)
        return 0;
    return static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
}

SimStore::Download::Download(const QString& path, Form form) : mPath(path), mForm(form)
{
    const QFileInfo info(path);
    // The temporary file sits beside its target because a rename cannot cross file systems. The
    // leading dot keeps it out of DirectoryListing and Catalogue, which do not ask for hidden
    // files.
    mFile.setFileTemplate(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
}

bool SimStore::Download::Open()
{
    QDir().mkpath(QFileInfo(mPath).absolutePath());
    return mFile.open();
}

void SimStore::Download::Write(const char* data, size_t length)
{
    // A failure sticks, so later blocks are dropped and Finish reports it. The length test also
    // protects data[0] below.
    if (mFailed || length == 0)
        return;
    switch (mForm) {
    case Form::kRaw: mFailed = mFile.write(data, static_cast<qint64>(length)) != static_cast<qint64>(length); break;
    // Text is only gathered here, as a read may end inside a character; Finish converts it as a
    // whole.
    case Form::kUtf16BigEndian: mText.append(data, static_cast<qsizetype>(length)); break;
    case Form::kPairSwapped: {
        // The client sends byte 1 before byte 0, byte 3 before byte 2, ...;
        // a pair may be split across two reads. The pairs are put back into
        // one reused block, written with one call.
        mBlock.resize(std::max(mBlock.size(), length + 1));
        char* to = mBlock.data();
        size_t i = 0;
        // Bytes b a d in one read and c in the next: the first writes a b and holds d, the second
        // writes c d. A held byte plus length new ones is the most that goes out, hence the block
        // of length + 1.
        if (mHavePending) {
            *to++ = data[0];
            *to++ = mPending;
            mHavePending = false;
            i = 1;
        }
        const size_t pairs = (length - i) / 2;
        SwapPairs(data + i, to, pairs);
        to += 2 * pairs;
        i += 2 * pairs;
        if (i < length) {
            mPending = data[i];
            mHavePending = true;
        }
        const qint64 size = static_cast<qint64>(to - mBlock.data());
        mFailed = mFile.write(mBlock.data(), size) != size;
        break;
    }
    }
}

// Must come after the last Write. The order matters: leftover data is written, then flushed so
// that buffered write errors show up, and only then does the file take its final name.
bool SimStore::Download::Finish()
{
    if (mHavePending) {
        // An odd last byte has no partner; it travels unchanged.
        mFailed = mFailed || mFile.write(&mPending, 1) != 1;
        mHavePending = false;
    }
    if (mForm == Form::kUtf16BigEndian) {
        QStringDecoder decoder(QStringConverter::Utf16BE);
        const QByteArray text = QString(decoder(mText)).toUtf8();
        mFailed = mFailed || mFile.write(text) != text.size();
    }
    if (mFailed || !mFile.flush())
        return false; // the temporary file goes with this object
    // The system's rename replaces an existing file in one step, whereas QFile::rename refuses
    // when the target exists.
    if (::rename(QFile::encodeName(mFile.fileName()).constData(), QFile::encodeName(mPath).constData()) != 0)
        return false;
    mFile.setAutoRemove(false);
    return true;
}

std::unique_ptr<SimStore::Download> SimStore::BeginDownload(const QByteArray& printerName) const
{
    const QString path = LocalPath(printerName);
    if (path.isEmpty() || path == mRoot || QFileInfo(path).isDir())
        return nullptr;
    // The ending of the name alone decides the form, with case respected: 5_Pro_icc is swapped,
    // 5_Information is converted, and other names are stored as they arrive.
    auto form = Download::Form::kRaw;
    if (path.endsWith(QLatin1String("_Pro_icc")))
        form = Download::Form::kPairSwapped;
    else if (path.endsWith(QLatin1String("_Information")))
        form = Download::Form::kUtf16BigEndian;
    auto download = std::make_unique<Download>(path, form);
    if (!download->Open())
        return nullptr;
    return download;
}

// Works on the final name directly, without a temporary file. Truncating first drops old content,
// and the resize then sets the length, which UsedBytes counts in full although no data was
// written.
bool SimStore::StoreEmptyFile(const QByteArray& printerName, uint64_t size) const
{
    const QString path = LocalPath(printerName);
    if (path.isEmpty() || path == mRoot || QFileInfo(path).isDir() || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.resize(qint64(size));
}

bool SimStore::MakeDirectory(const QByteArray& printerName) const
{
    const QString path = LocalPath(printerName);
    // A directory that already exists counts as success, and missing parents are created.
    return !path.isEmpty() && QDir().mkpath(path);
}

bool SimStore::DeleteFile(const QByteArray& printerName) const
{
    const QString path = LocalPath(printerName);
    return !path.isEmpty() && QFileInfo(path).isFile() && QFile::remove(path);
}

int SimStore::DeleteMatching(const QByteArray& pattern) const
{
    // "1:\a\7_*" splits into "1:\a" and "7_*". For "1:\7_*" the directory part is "1:", which
    // LocalPath accepts as the volume itself.
    const qsizetype split = pattern.lastIndexOf('\\');
    if (split < 0)
        return -1;
    const QString directory = LocalPath(pattern.left(split));
    QString wildcard;
    if (directory.isEmpty() || !DecodeUtf8(pattern.mid(split + 1), wildcard) || wildcard.isEmpty()
        || wildcard.contains(QLatin1Char('/')))
        return -1;
    const QByteArray wildcardBytes = wildcard.toUtf8();
    int deleted = 0;
    const QDir dir(directory);
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden)) {
        // The whole name must match, so 7_* takes 7_Pro_icc but not 17_Pro_icc. FNM_PERIOD stops a
        // leading wildcard from matching a dot, so "*" spares the temporary files of running
        // downloads.
        if (fnmatch(wildcardBytes.constData(), entry.toUtf8().constData(), FNM_PERIOD) == 0
            && QFile::remove(dir.filePath(entry)))
            ++deleted;
    }
    return deleted;
}

QByteArray SimStore::DirectoryListing(const QByteArray& printerName) const
{
    const QString path = LocalPath(printerName);
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return {};
    // These two lines are there even for an empty directory, which tells it apart from the empty
    // answer for a missing one.
    QByteArray text = ". TYPE=DIR\r\n.. TYPE=DIR\r\n";
    const QDir dir(path);
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        text += entry.fileName().toUtf8();
        if (entry.isDir())
            text += " TYPE=DIR\r\n";
        else
            text += " TYPE=FILE SIZE=" + QByteArray::number(entry.size()) + "\r\n";
    }
    return text;
}

QString SimStore::Catalogue(const QString& kindWord, int first, int last, bool& found, bool& kindKnown) const
{
    // Nine digits at most keep the number within an int.
    static const QRegularExpression infoName(QStringLiteral("^([0-9]{1,9})_Information$"));
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    found = false;
    kindKnown = kindWord.isEmpty();
    QString text;
    for (const KindEntry& kind : kKinds) {
        if (!kindWord.isEmpty()) {
            if (kindWord != QLatin1String(kind.checkWord))
                continue;
            kindKnown = true;
        }
        const QDir dir(mRoot + QLatin1Char('/') + QLatin1String(kAddonPath) + QLatin1Char('/')
                       + QLatin1String(kind.directory));
        std::vector<std::pair<int, QString>> entries;
        for (const QString& name : dir.entryList(QDir::Files)) {
            const auto match = infoName.match(name);
            if (!match.hasMatch())
                continue;
            const int number = match.captured(1).toInt();
            if (number >= first && number <= last)
                entries.emplace_back(number, name);
        }
        // Sorts by number, since by name 10_Information would come before 2_Information.
        std::sort(entries.begin(), entries.end());
        for (const auto& [number, name] : entries) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString info = QString::fromUtf8(file.read(kInfoFileLimit));
            QString fileName;
            QString comment;
            // The flags tell an empty value from a missing line: "Comment=" is repeated with
            // nothing after it, while an absent line stays absent. If a key occurs twice, the last
            // one wins.
            bool haveFileName = false;
            bool haveComment = false;
            for (const QString& line : info.split(lineEnd)) {
                if (line.startsWith(QLatin1String("FileName="))) {
                    fileName = line.mid(9);
                    haveFileName = true;
                } else if (line.startsWith(QLatin1String("Comment="))) {
                    comment = line.mid(8);
                    haveComment = true;
                }
            }
            // Set only once a file was opened, so found stays false when the range holds just
            // unreadable files. An info file with neither line still yields its section head.
            found = true;
            text += QStringLiteral("[%1%2]\r\n").arg(QLatin1String(kind.head)).arg(number);
            if (haveFileName)
                text += QStringLiteral("FileName=") + fileName + QStringLiteral("\r\n");
            if (haveComment)
                text += QStringLiteral("Comment=") + comment + QStringLiteral("\r\n");
        }
    }
    return text;
}
