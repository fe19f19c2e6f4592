// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/workflow/PrinterBackup.h"
#include "base/LocalText.h"

#include "base/TesselInfo.h"
#include "printer/PrinterConnection.h"
#include "printer/ops/PrinterProbes.h"
#include "profile/ProfileList.h"
#include "profile/ProfileRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

mode_t CurrentUmask()
{
    static const mode_t mask = [] {
        const mode_t current = ::umask(022);
        ::umask(current);
        return current;
    }();
    return mask;
}

// A file written under a hidden temporary name beside its final one and
// renamed into place by Commit, so no half-written file ever carries the
// final name.
class PendingFile {
public:
    explicit PendingFile(const QString& finalPath) : mFinalPath(finalPath)
    {
        const QFileInfo info(finalPath);
        mFile.setFileTemplate(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    }

    // Written and on the disk, or a reason.
    QString Write(const QByteArray& bytes)
    {
        if (!mFile.open())
            return mFile.errorString();
        // A backup file is an ordinary file, not the owner-only one a
        // temporary file starts as.
        ::fchmod(mFile.handle(), 0666 & ~CurrentUmask());
        if (mFile.write(bytes) != bytes.size() || !mFile.flush())
            return mFile.errorString();
        if (::fsync(mFile.handle()) != 0)
            return QString::fromLocal8Bit(std::strerror(errno));
        return {};
    }

    QString Commit()
    {
        if (::rename(QFile::encodeName(mFile.fileName()).constData(), QFile::encodeName(mFinalPath).constData()) != 0)
            return QString::fromLocal8Bit(std::strerror(errno));
        mFile.setAutoRemove(false);
        return {};
    }

    const QString& FinalPath() const { return mFinalPath; }

private:
    QString mFinalPath;
    QTemporaryFile mFile; // removed with this object unless committed
};

// The renames are safe on the disk only once the folder is.
void SyncFolder(const QString& dir)
{
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

QString ErrnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Removes dir and what it holds, its files on a few threads at once:
// freeing a large backup's blocks is most of what the end of a backup
// waits for. Links are removed, never followed.
void RemoveFolder(const QString& dir)
{
    const QByteArray path = QFile::encodeName(dir);
    std::vector<QByteArray> files;
    for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        files.push_back(path + '/' + QFile::encodeName(name));
    constexpr size_t kFilesEach = 32;
    const size_t threads = std::clamp<size_t>(files.size() / kFilesEach, 1, 4);
    std::atomic<size_t> next {0};
    const auto remove = [&] {
        for (size_t i = next++; i < files.size(); i = next++)
            ::unlink(files[i].constData());
    };
    std::vector<std::thread> helpers;
    for (size_t i = 1; i < threads; ++i)
        helpers.emplace_back(remove);
    remove();
    for (std::thread& helper : helpers)
        helper.join();
    // What is left: folders, and anything the unlinks did not take.
    QDir(dir).removeRecursively();
}

// Whether name is one a backup writes: the manifest, a profile file or a
// hidden temporary of one.
bool IsBackupFileName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^\\.?(manifest\\.json|(rgb|printer|cmyk|link)-[0-9]+\\.icc)"
                                                           "(\\.[A-Za-z0-9]{6})?$"));
    return pattern.match(name).hasMatch();
}

// A new backup built in a hidden folder beside the final one and swapped in
// whole at the end, so that whatever fails on the way (a full disk, a name
// taken) the earlier backup in the folder stays as it was and restorable.
// What else the folder holds moves into the new one before the swap.
class StagedFolder {
public:
    explicit StagedFolder(const QString& folder) : mFolder(folder) {}
    ~StagedFolder()
    {
        if (!mStage.isEmpty())
            QDir(mStage).removeRecursively();
    }
    StagedFolder(const StagedFolder&) = delete;
    StagedFolder& operator=(const StagedFolder&) = delete;

    // The hidden folder made; empty, or why not.
    QString Open()
    {
        const QFileInfo info(mFolder);
        QByteArray name = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName()
                                            + QStringLiteral(".new-XXXXXX"));
        if (!::mkdtemp(name.data()))
            return ErrnoText(errno);
        mStage = QFile::decodeName(name);
        // A backup folder is an ordinary folder, not the owner-only one
        // mkdtemp makes.
        ::chmod(name.constData(), 0777 & ~CurrentUmask());
        return {};
    }

    // The file's path once in place, for messages.
    QString FinalPath(const QString& name) const { return mFolder + QLatin1Char('/') + name; }

    // name written whole and on the disk; empty, or why not.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        if (Reuse(name, bytes))
            return {};
        const QByteArray path = QFile::encodeName(mStage + QLatin1Char('/') + name);
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0)
            return ErrnoText(errno);
        const char* at = bytes.constData();
        qsizetype left = bytes.size();
        int error = 0;
        while (left > 0 && error == 0) {
            const ssize_t n = ::write(fd, at, size_t(left));
            if (n < 0 && errno != EINTR)
                error = errno;
            else if (n > 0)
                at += n, left -= n;
        }
        // A full disk may show only here, when the blocks are allocated.
        if (error == 0 && ::fsync(fd) != 0)
            error = errno;
        if (::close(fd) != 0 && error == 0)
            error = errno;
        return error == 0 ? QString() : ErrnoText(error);
    }

    // Swaps the new backup in; on failure (failedPath names what) the
    // folder is as it was.
    QString Commit(QString& failedPath)
    {
        SyncFolder(mStage);
        const QByteArray folder = QFile::encodeName(mFolder);
        const QByteArray stage = QFile::encodeName(mStage);
        std::vector<QByteArray> carried;
        const auto carryBack = [&] {
            for (const QByteArray& name : carried)
                ::renameat2(AT_FDCWD, (stage + '/' + name).constData(), AT_FDCWD, (folder + '/' + name).constData(),
                            RENAME_NOREPLACE);
        };
        // The user's own files in the folder go with the new backup; the
        // earlier backup's files stay behind and go with the old folder.
        const QFileInfoList entries =
            QDir(mFolder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& entry : entries) {
            if (IsBackupFileName(entry.fileName()) && entry.isFile() && !entry.isSymLink())
                continue;
            const QByteArray name = QFile::encodeName(entry.fileName());
            if (::renameat2(AT_FDCWD, (folder + '/' + name).constData(), AT_FDCWD, (stage + '/' + name).constData(),
                            RENAME_NOREPLACE)
                != 0) {
                const int error = errno;
                carryBack();
                failedPath = entry.absoluteFilePath();
                return ErrnoText(error);
            }
            carried.push_back(name);
        }
        if (::renameat2(AT_FDCWD, stage.constData(), AT_FDCWD, folder.constData(), RENAME_EXCHANGE) != 0) {
            const int error = errno;
            carryBack();
            failedPath = mFolder;
            return ErrnoText(error);
        }
        // The stage's name now holds the earlier backup.
        RemoveFolder(mStage);
        mStage.clear();
        SyncFolder(QFileInfo(mFolder).absolutePath());
        return {};
    }

private:
    // Takes name over from the earlier backup in the folder when that file
    // holds these bytes already, as a second link to it: a backup of an
    // unchanged printer then neither writes its files again nor frees the
    // old ones. The earlier file is only read, never changed, and only one
    // of ours (a plain file of this user with a backup file's mode and no
    // other link) is taken. What counts is what the new name holds, read
    // back through it after the link; anything else and the file is
    // written afresh.
    bool Reuse(const QString& name, const QByteArray& bytes)
    {
        const QByteArray earlier = QFile::encodeName(mFolder + QLatin1Char('/') + name);
        const QByteArray path = QFile::encodeName(mStage + QLatin1Char('/') + name);
        const auto ours = [&](const struct stat& info, nlink_t links) {
            return S_ISREG(info.st_mode) && info.st_nlink == links && info.st_uid == ::geteuid()
                && (info.st_mode & 07777) == (0666 & ~CurrentUmask()) && info.st_size == bytes.size();
        };
        struct stat info {};
        if (::lstat(earlier.constData(), &info) != 0 || !ours(info, 1))
            return false;
        if (::link(earlier.constData(), path.constData()) != 0)
            return false;
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        const bool same =
            fd >= 0 && ::fstat(fd, &info) == 0 && ours(info, 2) && HoldsBytes(fd, bytes) && ::fsync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        if (!same)
            ::unlink(path.constData());
        return same;
    }

    // Whether the file holds exactly bytes, read through the descriptor.
    bool HoldsBytes(int fd, const QByteArray& bytes)
    {
        constexpr size_t kBlock = 256 * 1024;
        if (!mCompareBuffer)
            mCompareBuffer = std::make_unique<char[]>(kBlock);
        qsizetype at = 0;
        for (;;) {
            const ssize_t n = ::read(fd, mCompareBuffer.get(), kBlock);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 || n > bytes.size() - at)
                return false;
            if (n == 0)
                return at == bytes.size();
            if (std::memcmp(mCompareBuffer.get(), bytes.constData() + at, size_t(n)) != 0)
                return false;
            at += n;
        }
    }

    QString mFolder;
    QString mStage;
    std::unique_ptr<char[]> mCompareBuffer; // the writer's, for Reuse
};

QJsonValue StringOrNull(const QString& text) { return text.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(text); }

// Hashes and writes each profile on threads of their own while the link
// reads the next one back: the printer never waits on the disk or the
// digest, nor the one on the other. At most kAhead profiles wait in memory;
// the first write that fails ends it.
class BackupWriter {
public:
    explicit BackupWriter(StagedFolder& staged)
        : mStaged(staged), mHasher([this] { Run(&BackupWriter::Hash); }), mWriter([this] { Run(&BackupWriter::Write); })
    {
    }
    ~BackupWriter() { Finish(); }
    BackupWriter(const BackupWriter&) = delete;
    BackupWriter& operator=(const BackupWriter&) = delete;

    // Queued, or false when a write has failed already (Finish says which).
    bool Add(BackedUpProfile entry, QByteArray bytes)
    {
        std::unique_lock lock(mMutex);
        mChanged.wait(lock, [&] { return mJobs.size() < kAhead || !mError.isEmpty(); });
        if (!mError.isEmpty())
            return false;
        mJobs.push_back({std::move(entry), std::move(bytes)});
        ++mAdded;
        mChanged.notify_all();
        return true;
    }

    // Waits for every queued profile; empty, or the error of the first
    // write that failed (failedPath names its file).
    QString Finish(QString* failedPath = nullptr)
    {
        {
            std::lock_guard lock(mMutex);
            mClosing = true;
            mChanged.notify_all();
        }
        if (mHasher.joinable())
            mHasher.join();
        if (mWriter.joinable())
            mWriter.join();
        if (failedPath)
            *failedPath = mFailedPath;
        return mError;
    }

    // The profiles written, in the order they were added.
    std::vector<BackedUpProfile>& Written() { return mWritten; }

private:
    static constexpr size_t kAhead = 2;

    struct Job {
        BackedUpProfile entry;
        QByteArray bytes;
        bool hashed = false;
        bool written = false;
    };

    // Called without the lock; a job stays put until both are done with it.
    QString Hash(Job& job)
    {
        job.entry.sha256 = Sha256::HexOf(job.bytes);
        return {};
    }
    QString Write(Job& job) { return mStaged.Write(job.entry.file, job.bytes); }

    // Takes the jobs in order, one step each (hashing or writing).
    void Run(QString (BackupWriter::*step)(Job&))
    {
        const bool hashing = step == &BackupWriter::Hash;
        size_t next = 0; // counted over every job added
        for (;;) {
            Job* job = nullptr;
            {
                std::unique_lock lock(mMutex);
                mChanged.wait(lock, [&] { return next < mAdded || mClosing || !mError.isEmpty(); });
                if (!mError.isEmpty() || next >= mAdded)
                    return;
                job = &mJobs[next - mDone];
            }
            const QString error = (this->*step)(*job);
            std::lock_guard lock(mMutex);
            ++next;
            if (!error.isEmpty()) {
                mError = error;
                mFailedPath = mStaged.FinalPath(job->entry.file);
                mChanged.notify_all();
                return;
            }
            (hashing ? job->hashed : job->written) = true;
            while (!mJobs.empty() && mJobs.front().hashed && mJobs.front().written) {
                mWritten.push_back(std::move(mJobs.front().entry));
                mJobs.pop_front();
                ++mDone;
            }
            mChanged.notify_all();
        }
    }

    StagedFolder& mStaged;
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::deque<Job> mJobs; // from the oldest not yet hashed and written
    size_t mAdded = 0;
    size_t mDone = 0; // jobs hashed, written and gone from mJobs
    bool mClosing = false;
    QString mError;
    QString mFailedPath;
    std::vector<BackedUpProfile> mWritten;
    std::thread mHasher; // last: they start once the rest is built
    std::thread mWriter;
};

} // namespace

QByteArray BackupManifestEntryText(const BackedUpProfile& profile)
{
    QJsonObject entry;
    entry.insert(QStringLiteral("kind"), BackupKindWord(profile.kind));
    entry.insert(QStringLiteral("id"), static_cast<qint64>(profile.id));
    entry.insert(QStringLiteral("fileName"), StringOrNull(profile.fileName));
    entry.insert(QStringLiteral("comment"), StringOrNull(profile.comment));
    entry.insert(QStringLiteral("size"), static_cast<qint64>(profile.size));
    entry.insert(QStringLiteral("sha256"), QString::fromLatin1(profile.sha256));
    entry.insert(QStringLiteral("file"), profile.file);
    // Laid out as it stands inside the manifest, two levels in.
    const QByteArray alone = QJsonDocument(entry).toJson(QJsonDocument::Indented).trimmed();
    QByteArray text;
    text.reserve(alone.size() + 256);
    for (qsizetype at = 0; at < alone.size();) {
        qsizetype end = alone.indexOf('\n', at);
        if (end < 0)
            end = alone.size();
        if (!text.isEmpty())
            text.append('\n');
        text.append("        ").append(QByteArrayView(alone).sliced(at, end - at));
        at = end + 1;
    }
    return text;
}

QByteArray BackupManifestText(const QString& printer, const std::vector<QByteArray>& entryTexts)
{
    const QByteArray quoted = QJsonDocument(QJsonArray {printer}).toJson(QJsonDocument::Compact);
    qsizetype size = quoted.size() + 64;
    for (const QByteArray& entry : entryTexts)
        size += entry.size() + 2;
    QByteArray text;
    text.reserve(size);
    text.append("{\n    \"printer\": ").append(QByteArrayView(quoted).sliced(1, quoted.size() - 2));
    text.append(",\n    \"profiles\": [\n");
    for (size_t i = 0; i < entryTexts.size(); ++i)
        text.append(entryTexts[i]).append(i + 1 < entryTexts.size() ? ",\n" : "\n");
    text.append("    ]\n}\n");
    return text;
}

QByteArray BackupManifestText(const QString& printer, const std::vector<BackedUpProfile>& profiles)
{
    std::vector<QByteArray> entries;
    entries.reserve(profiles.size());
    for (const BackedUpProfile& profile : profiles)
        entries.push_back(BackupManifestEntryText(profile));
    return BackupManifestText(printer, entries);
}

BackedUpProfile BackedUpEntry(ZanType kind, uint32_t id, const QString& fileName, const QString& comment,
                              const QByteArray& bytes)
{
    BackedUpProfile entry;
    entry.kind = kind;
    entry.id = id;
    entry.fileName = fileName;
    entry.comment = comment;
    entry.size = bytes.size();
    entry.sha256 = Sha256::HexOf(bytes);
    entry.file = BackupFileName(kind, id);
    return entry;
}

namespace {

std::optional<uint64_t> WholeNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number < 0 || number > 4294967295.0 || std::floor(number) != number)
        return std::nullopt;
    return uint64_t(number);
}

bool IsLowerHexDigest(const QString& text)
{
    if (text.size() != 64)
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
    });
}

// The path of a manifest's "file" inside folder, or empty when it would
// lead out of it: a manifest is outside input and must not make us upload
// an arbitrary file of this machine to a printer.
QString PathInside(const QString& folder, const QString& canonicalFolder, const QString& relative)
{
    if (relative.isEmpty() || QDir::isAbsolutePath(relative) || relative.contains(QLatin1Char('\\'))
        || relative.contains(QChar(0)))
        return {};
    const QString cleaned = QDir::cleanPath(relative);
    if (cleaned == QLatin1String("..") || cleaned.startsWith(QLatin1String("../")))
        return {};
    const QString path = QDir(folder).filePath(cleaned);
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty() || canonicalFolder.isEmpty() || !canonical.startsWith(canonicalFolder + QLatin1Char('/')))
        return {};
    return canonical;
}

// The manifest's text, or the reason it cannot be had. Opened without
// waiting and refused unless a regular file: a pipe in its place would hold
// the restore for ever.
QString ReadManifestText(const QString& path, QByteArray& text)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    QFile file;
    struct stat info {};
    QString reason;
    if (::fstat(fd, &info) != 0)
        reason = QString::fromLocal8Bit(std::strerror(errno));
    else if (!S_ISREG(info.st_mode))
        reason = LocalText("NotRegularFile", "not a regular file");
    else if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        reason = file.errorString();
    if (reason.isEmpty()) {
        // A manifest of a full printer is a few hundred kilobytes.
        constexpr qint64 kManifestLimit = 16 * 1024 * 1024;
        text = file.read(kManifestLimit);
        if (file.error() != QFileDevice::NoError)
            reason = file.errorString();
    }
    file.close();
    ::close(fd);
    return reason;
}

} // namespace

QString BackupKindWord(ZanType kind) { return QString::fromLatin1(ZanTypeWord(kind)); }

std::optional<ZanType> BackupKindFromWord(const QString& word) { return ZanTypeFromWord(word.toStdString()); }

QString BackupFileName(ZanType kind, uint32_t id)
{
    return QStringLiteral("%1-%2.icc").arg(BackupKindWord(kind)).arg(id);
}

QString WriteFileWhole(const QString& path, const QByteArray& bytes, FolderSync folderSync)
{
    PendingFile file(QFileInfo(path).absoluteFilePath());
    QString error = file.Write(bytes);
    if (error.isEmpty())
        error = file.Commit();
    if (error.isEmpty() && folderSync == FolderSync::kNow)
        SyncFolder(QFileInfo(file.FinalPath()).absolutePath());
    return error;
}

QString PrepareBackupFolder(const QString& dir)
{
    const QString folder = QDir(dir).absolutePath();
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isWritable())
        return {};
    // The folder itself is swapped for the new backup: through a link, the
    // folder it leads to.
    return QFileInfo(folder).canonicalFilePath();
}

BackupReport BackUpProfiles(PrinterConnection& connection, const QString& folder, const BackupProgress& progress)
{
    BackupReport report;
    const std::shared_ptr<ProfileList> list = connection.GetProfileList();
    if (!list) {
        report.outcome = BackupReport::kNoList;
        return report;
    }
    report.printerName = connection.CopyPrinterName();
    report.records = list->GetCount();

    // The profiles to read: each kind and number once, of a known kind.
    std::vector<const ColorProfile*> records;
    std::set<std::pair<int, uint32_t>> seen;
    for (int i = 0; i < list->GetCount(); ++i) {
        const ColorProfile* record = list->GetProfile(i);
        if (IsKnownZanType(record->GetZanType()) && seen.insert({record->GetZanType(), record->GetProfileID()}).second)
            records.push_back(record);
    }

    // The new backup grows beside the folder until every profile is in.
    StagedFolder staged(folder);
    const auto writeFailed = [&](const QString& path, const QString& error) {
        report.outcome = BackupReport::kWriteFailed;
        report.failedPath = path;
        report.writeError = error;
        return report;
    };
    if (const QString error = staged.Open(); !error.isEmpty())
        return writeFailed(folder, error);
    ProfileReadback readback(connection);
    BackupWriter writer(staged);
    const auto written = [&] {
        QString failedPath;
        const QString error = writer.Finish(&failedPath);
        report.profiles = std::move(writer.Written());
        if (!error.isEmpty()) {
            report.failedPath = failedPath;
            report.writeError = error;
        }
        return error.isEmpty();
    };
    report.outcome = BackupReport::kWritten;
    for (size_t i = 0; i < records.size(); ++i) {
        const ColorProfile* record = records[i];
        const ZanType kind = record->GetZanType();
        const uint32_t id = record->GetProfileID();
        if (progress.starting)
            progress.starting(int(i), int(records.size()), kind, id);
        StoredProfile stored = readback.Read(kind, id);
        if (progress.read)
            progress.read(kind, id, record->GetFileName(), stored);
        if (!stored.ok()) {
            const bool gone = stored.outcome == StoredProfile::kNoAnswer;
            report.failures.push_back({kind, id, record->GetFileName(), std::move(stored)});
            if (gone) {
                if (!written())
                    report.outcome = BackupReport::kWriteFailed;
                else
                    report.outcome = BackupReport::kPrinterGone;
                return report;
            }
            report.outcome = BackupReport::kNotAllRead;
            continue;
        }
        // The digest is taken on the writer's thread.
        BackedUpProfile entry;
        entry.kind = kind;
        entry.id = id;
        entry.fileName = record->GetFileName();
        entry.comment = record->GetComments();
        entry.size = stored.bytes.size();
        entry.file = BackupFileName(kind, id);
        if (!writer.Add(std::move(entry), std::move(stored.bytes)))
            break;
    }
    if (!written()) {
        report.outcome = BackupReport::kWriteFailed;
        return report;
    }
    if (report.outcome != BackupReport::kWritten)
        return report;

    const QString manifest = QLatin1String(kManifestFileName);
    if (const QString error = staged.Write(manifest, BackupManifestText(report.printerName, report.profiles));
        !error.isEmpty())
        return writeFailed(staged.FinalPath(manifest), error);
    QString failedPath;
    if (const QString error = staged.Commit(failedPath); !error.isEmpty())
        return writeFailed(failedPath, error);
    return report;
}

namespace {

// Size and checksum of each file, a few at once: the check reads and
// hashes the whole backup before anything is sent, and on a machine with
// cores to spare the first upload need not wait for it serially.
std::vector<Sha256::FileDigest> DigestFiles(const std::vector<QString>& paths)
{
    std::vector<Sha256::FileDigest> digests(paths.size());
    constexpr size_t kFilesEach = 8;
    const size_t threads =
        std::clamp<size_t>(std::min<size_t>(paths.size() / kFilesEach, std::thread::hardware_concurrency()), 1, 4);
    std::atomic<size_t> next {0};
    const auto digest = [&] {
        for (size_t i = next++; i < paths.size(); i = next++)
            digests[i] = Sha256::OfFile(paths[i]);
    };
    std::vector<std::thread> helpers;
    for (size_t i = 1; i < threads; ++i)
        helpers.emplace_back(digest);
    digest();
    for (std::thread& helper : helpers)
        helper.join();
    return digests;
}

} // namespace

BackupProblem ReadBackup(const QString& folder, std::vector<BackupEntry>& entries, ManifestRules rules)
{
    BackupProblem problem;
    const QString manifestPath = QDir(folder).filePath(QLatin1String(kManifestFileName));
    QByteArray text;
    problem.reason = ReadManifestText(manifestPath, text);
    if (!problem.reason.isEmpty()) {
        problem.what = BackupProblem::kManifestUnreadable;
        problem.path = manifestPath;
        return problem;
    }
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    text.clear();
    const QJsonValue profiles = document.object().value(QStringLiteral("profiles"));
    if (error.error != QJsonParseError::NoError || !document.isObject() || !profiles.isArray()) {
        problem.what = BackupProblem::kNotAManifest;
        problem.path = manifestPath;
        return problem;
    }

    // First what the manifest says, up to its first fault; then the files
    // of the entries before it. A file's fault comes first in the manifest's
    // order, so it outranks the later entry's.
    struct Stated {
        BackupEntry entry;
        std::optional<uint64_t> size;
        QString digest;
    };
    std::vector<Stated> stated;
    BackupProblem manifestProblem;
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const uint32_t maximum = TesselInfo::GetProfileIDMax();
    std::set<std::pair<int, uint32_t>> seen;
    int index = 0;
    for (const QJsonValue& value : profiles.toArray()) {
        ++index;
        BackupProblem& at = manifestProblem;
        at.entry = index;
        const auto fail = [&](BackupProblem::Kind what) { at.what = what; };
        const QJsonObject object = value.toObject();
        const auto field = [&](const char* key) { return object.value(QLatin1String(key)); };
        Stated next;
        BackupEntry& entry = next.entry;
        const std::optional<ZanType> kind = BackupKindFromWord(field("kind").toString());
        const std::optional<uint64_t> id = WholeNumber(field("id"));
        next.size = WholeNumber(field("size"));
        next.digest = field("sha256").toString();
        const QJsonValue fileName = field("fileName");
        const QJsonValue comment = field("comment");
        // Missing is allowed by hand, but a field that is there must be right.
        const bool handWritten = rules == ManifestRules::kHandWrittenAllowed;
        const bool sizeOk = next.size || (handWritten && field("size").isUndefined());
        const bool digestOk = IsLowerHexDigest(next.digest) || (handWritten && field("sha256").isUndefined());
        const auto textOk = [&](const QJsonValue& text) {
            return text.isString() || text.isNull() || (handWritten && text.isUndefined());
        };
        if (!value.isObject() || !kind || !id || !sizeOk || !digestOk || !field("file").isString() || !textOk(fileName)
            || !textOk(comment)) {
            fail(BackupProblem::kMalformedEntry);
            break;
        }
        entry.kind = *kind;
        entry.id = uint32_t(*id);
        at.kind = entry.kind;
        at.id = entry.id;
        if (entry.id < 1 || entry.id > maximum) {
            at.number = *id;
            fail(BackupProblem::kNumberOutOfRange);
            break;
        }
        if (!seen.insert({entry.kind, entry.id}).second) {
            fail(BackupProblem::kListedTwice);
            break;
        }
        if (fileName.isUndefined())
            entry.fileName = QFileInfo(field("file").toString()).fileName();
        else
            entry.fileName = fileName.isNull() ? QString() : fileName.toString();
        entry.comment = comment.isString() ? comment.toString() : QString();
        if (entry.comment.size() > kCommentLimit) {
            fail(BackupProblem::kCommentTooLong);
            break;
        }
        entry.path = PathInside(folder, canonicalFolder, field("file").toString());
        if (entry.path.isEmpty()) {
            at.file = field("file").toString();
            fail(BackupProblem::kFileOutside);
            break;
        }
        stated.push_back(std::move(next));
        at = BackupProblem();
    }

    // Size and checksum by streaming; a pipe or a device is refused
    // before anything is read.
    std::vector<QString> paths;
    paths.reserve(stated.size());
    for (const Stated& each : stated)
        paths.push_back(each.entry.path);
    const std::vector<Sha256::FileDigest> read = DigestFiles(paths);
    for (size_t i = 0; i < stated.size(); ++i) {
        BackupEntry& entry = stated[i].entry;
        problem.entry = int(i) + 1;
        problem.kind = entry.kind;
        problem.id = entry.id;
        problem.path = entry.path;
        const auto fail = [&](BackupProblem::Kind what) {
            problem.what = what;
            return problem;
        };
        if (!read[i].ok) {
            problem.reason = read[i].error;
            return fail(BackupProblem::kFileUnreadable);
        }
        const std::optional<uint64_t>& size = stated[i].size;
        const QString& digest = stated[i].digest;
        if ((size && read[i].size != *size) || (!digest.isEmpty() && Sha256::Hex(read[i].digest) != digest.toLatin1()))
            return fail(BackupProblem::kFileChanged);
        entry.size = read[i].size;
        entry.sha256 = read[i].digest;

        entry.profile = std::make_unique<ColorProfile>(entry.path);
        const ColorProfile& profile = *entry.profile;
        if (!ProfileWorkflow::CheckProfile(profile).done() || profile.GetSize() != entry.size)
            return fail(BackupProblem::kProfileNotUsable);
        const std::vector<ZanType> offered = ProfileWorkflow::Propose(profile, nullptr).kinds;
        if (std::find(offered.begin(), offered.end(), entry.kind) == offered.end())
            return fail(BackupProblem::kKindNotOffered);
    }
    if (manifestProblem)
        return manifestProblem;
    for (Stated& each : stated)
        entries.push_back(std::move(each.entry));
    return {};
}

const char* RestoreStatusWord(RestoreResult::Status status)
{
    switch (status) {
    case RestoreResult::kRestored: return "restored";
    case RestoreResult::kReplaced: return "replaced";
    case RestoreResult::kSkipped: return "skipped";
    case RestoreResult::kFailed: return "failed";
    case RestoreResult::kNotConfirmed: return "not-confirmed";
    case RestoreResult::kNotTried: return "not-tried";
    case RestoreResult::kNotRead: return "not-read";
    }
    return "failed";
}

namespace {

// Where and under what a profile goes.
struct RestoreTarget {
    ZanType kind;
    uint32_t id;
    QString fileName;
    QString comment;
};

RestoreResult::Status RestoreStatus(WorkflowOutcome outcome, bool replaced)
{
    switch (outcome) {
    case WorkflowOutcome::kDone: return replaced ? RestoreResult::kReplaced : RestoreResult::kRestored;
    case WorkflowOutcome::kNumberUsed: return RestoreResult::kSkipped;
    // Confirming reads the catalogue only once the profile file was listed
    // whole and its info file sent.
    case WorkflowOutcome::kListUnavailable: return RestoreResult::kNotConfirmed;
    default: return RestoreResult::kFailed;
    }
}

// A profile a cancel stopped counts as not tried unless part of it, or the
// loss of the one it was to replace, stayed behind.
bool LeftBehind(WorkflowOutcome outcome)
{
    return outcome == WorkflowOutcome::kUploadFailedFileLeft || outcome == WorkflowOutcome::kReplaceLost;
}

bool PrinterStopped(WorkflowOutcome outcome)
{
    return outcome == WorkflowOutcome::kPrinterUnavailable || outcome == WorkflowOutcome::kListUnavailable;
}

// The printer's ICC version range, asked once per run rather than once per
// profile (a link of its own each time): it does not change while the
// profiles go. An unanswered ask is not kept, and counts as it always did.
class VersionCheck {
public:
    VersionCheck(PrinterConnection& connection, ProfileWorkflow& workflow)
        : mConnection(connection), mWorkflow(workflow)
    {
    }

    WorkflowResult Check(const ColorProfile& profile)
    {
        if (!mRange) {
            const Readiness asked = CheckReadiness(mConnection, kAskVersions);
            if (!asked.ready())
                return mWorkflow.CheckVersion(profile);
            mRange = asked.versions;
        }
        return profile.IsValidVersion(mRange->min, mRange->max) ? WorkflowResult(WorkflowOutcome::kDone)
                                                                : WorkflowResult(WorkflowOutcome::kVersionRefused);
    }

private:
    PrinterConnection& mConnection;
    ProfileWorkflow& mWorkflow;
    std::optional<ICCVersionRange> mRange;
};

WorkflowResult StoreProfile(ProfileWorkflow& workflow, VersionCheck& versions, ColorProfile& profile,
                            const ProfileData& bytes, const RestoreTarget& target, bool replace, bool& replaced)
{
    replaced = false;
    WorkflowResult outcome = versions.Check(profile);
    if (!outcome.done())
        return outcome;
    profile.SetZanType(target.kind);
    profile.SetProfileID(target.id);
    profile.SetComments(target.comment);
    profile.SetFileName(target.fileName);
    const auto question = [&](ZanType, uint32_t) { return replaced = replace; };
    outcome = workflow.Add(profile, bytes, question);
    replaced = replaced && outcome == WorkflowOutcome::kDone;
    return outcome;
}

} // namespace

std::vector<RestoreResult> RestoreProfiles(PrinterConnection& connection, std::vector<BackupEntry>& entries,
                                           bool replace, const RestoreProgress& progress,
                                           ProfileWorkflow::CatalogueReader reader,
                                           const std::optional<std::shared_ptr<KeepFolder>>& keep)
{
    // Each profile on links of its own, as the window's add flow does; the
    // catalogue read after each upload confirms it.
    ProfileWorkflow workflow(connection, std::move(reader));
    if (keep)
        workflow.SetKeepFolder(*keep);
    VersionCheck versions(connection, workflow);
    std::vector<RestoreResult> results;
    results.reserve(entries.size());
    for (const BackupEntry& entry : entries)
        results.push_back(
            {entry.kind, entry.id, entry.fileName, RestoreResult::kNotTried, WorkflowOutcome::kPrinterUnavailable, {}});
    // The link lets a cancel go once the exchange it stopped has ended.
    const uint32_t cancels = connection.GetCancelCount();
    for (size_t i = 0; i < entries.size(); ++i) {
        BackupEntry& entry = entries[i];
        if (progress.starting)
            progress.starting(int(i), int(entries.size()), entry);
        // Read from the file again as it goes out, and checked again
        // against the digest the check took.
        ProfileData bytes = entry.profile->GetProfileData();
        if (!bytes.isNull())
            bytes.ExpectSha256(entry.sha256);
        bool replaced = false;
        RestoreResult& result = results[i];
        result.outcome = StoreProfile(workflow, versions, *entry.profile, bytes,
                                      {entry.kind, entry.id, entry.fileName, entry.comment}, replace, replaced);
        result.status = RestoreStatus(result.outcome.what, replaced);
        const bool cancelled = connection.GetCancelCount() != cancels;
        if (cancelled && result.status == RestoreResult::kFailed && !LeftBehind(result.outcome.what))
            result.status = RestoreResult::kNotTried;
        if (progress.finished)
            progress.finished(result);
        if (cancelled || PrinterStopped(result.outcome.what))
            break;
    }
    return results;
}

CloneReport CloneProfiles(PrinterConnection& source, PrinterConnection& target, bool replace,
                          const CloneProgress& progress, ProfileWorkflow::CatalogueReader reader,
                          const std::optional<std::shared_ptr<KeepFolder>>& keep)
{
    CloneReport report;
    const std::shared_ptr<ProfileList> list = source.GetProfileList();
    if (!list)
        return report;
    report.listed = true;
    std::vector<const ColorProfile*> records;
    std::set<std::pair<int, uint32_t>> seen;
    for (int i = 0; i < list->GetCount(); ++i) {
        const ColorProfile* record = list->GetProfile(i);
        if (IsKnownZanType(record->GetZanType())
            && seen.insert({record->GetZanType(), record->GetProfileID()}).second) {
            records.push_back(record);
            report.results.push_back({record->GetZanType(),
                                      record->GetProfileID(),
                                      record->GetFileName(),
                                      RestoreResult::kNotTried,
                                      WorkflowOutcome::kPrinterUnavailable,
                                      {}});
        }
    }

    // The reading thread hands profiles over one by one, never more than
    // two ahead; stop tells it the upload side has ended.
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<StoredProfile> ready;
    bool stop = false;
    bool readerDone = false;
    constexpr size_t kAhead = 2;
    std::thread readingThread([&] {
        ProfileReadback readback(source);
        for (const ColorProfile* record : records) {
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stop || ready.size() < kAhead; });
                if (stop)
                    break;
            }
            StoredProfile stored = readback.Read(record->GetZanType(), record->GetProfileID());
            const bool gone = stored.outcome == StoredProfile::kNoAnswer;
            std::lock_guard lock(mutex);
            ready.push_back(std::move(stored));
            changed.notify_all();
            if (gone)
                break;
        }
        std::lock_guard lock(mutex);
        readerDone = true;
        changed.notify_all();
    });

    ProfileWorkflow workflow(target, std::move(reader));
    if (keep)
        workflow.SetKeepFolder(*keep);
    VersionCheck versions(target, workflow);
    for (size_t i = 0; i < records.size(); ++i) {
        if (progress.starting)
            progress.starting(int(i), int(records.size()), records[i]->GetZanType(), records[i]->GetProfileID());
        StoredProfile stored;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return !ready.empty() || readerDone; });
            if (ready.empty())
                break; // the source went before this one
            stored = std::move(ready.front());
            ready.pop_front();
            changed.notify_all();
        }
        RestoreResult& result = report.results[i];
        if (!stored.ok()) {
            result.status = RestoreResult::kNotRead;
            result.readFailure = stored.Explanation();
            if (progress.finished)
                progress.finished(result);
            if (stored.outcome == StoredProfile::kNoAnswer) {
                report.sourceGone = true;
                break;
            }
            continue;
        }
        // Checked as it came back (a valid profile of the listed size);
        // the record's facts come from the bytes themselves.
        ColorProfile profile;
        profile.ReadBytes(stored.bytes);
        const ColorProfile* record = records[i];
        bool replaced = false;
        result.outcome = ProfileWorkflow::CheckProfile(profile) == WorkflowOutcome::kDone
            ? StoreProfile(workflow, versions, profile, ProfileData(std::move(stored.bytes)),
                           {record->GetZanType(), record->GetProfileID(), record->GetFileName(), record->GetComments()},
                           replace, replaced)
            : WorkflowResult(WorkflowOutcome::kProfileNotUsable);
        result.status = RestoreStatus(result.outcome.what, replaced);
        if (progress.finished)
            progress.finished(result);
        if (PrinterStopped(result.outcome.what))
            break;
    }
    {
        std::lock_guard lock(mutex);
        stop = true;
        changed.notify_all();
    }
    readingThread.join();
    return report;
}
