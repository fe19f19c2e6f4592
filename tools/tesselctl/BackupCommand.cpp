// tesselctl backup -p HOST DIR: every profile the printer stores, read back
// into DIR as .icc files with a manifest.

#include "BackupRestore.h"
#include "Command.h"

#include "printer/ProfileReadback.h"
#include "printer/Progress.h"
#include "profile/ProfileList.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr char kSynopsis[] = "backup (-p HOST | --usb ADDRESS) DIR";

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

struct BackedUp {
    ZanType kind = kZanTypeNone;
    uint32_t id = 0;
    QString fileName;
    QString comment;
    QByteArray sha256;
    qsizetype size = 0;
    QString file; // relative to the folder
    std::unique_ptr<PendingFile> pending;
};

QJsonDocument Manifest(const QString& printer, const std::vector<BackedUp>& profiles)
{
    QJsonArray entries;
    for (const BackedUp& profile : profiles) {
        QJsonObject entry;
        entry.insert(QStringLiteral("kind"), KindWord(profile.kind));
        entry.insert(QStringLiteral("id"), static_cast<qint64>(profile.id));
        entry.insert(QStringLiteral("fileName"), StringOrNull(profile.fileName));
        entry.insert(QStringLiteral("comment"), StringOrNull(profile.comment));
        entry.insert(QStringLiteral("size"), static_cast<qint64>(profile.size));
        entry.insert(QStringLiteral("sha256"), QString::fromLatin1(profile.sha256));
        entry.insert(QStringLiteral("file"), profile.file);
        entries.append(entry);
    }
    QJsonObject manifest;
    manifest.insert(QStringLiteral("printer"), printer);
    manifest.insert(QStringLiteral("profiles"), entries);
    return QJsonDocument(manifest);
}

int Backup(const QStringList& given)
{
    QStringList arguments = given;
    PrinterTarget source;
    if (!TakePrinterTarget(QStringLiteral("backup"), arguments, source))
        return kExitBadArguments;
    if (arguments.size() != 1 || (arguments[0].startsWith(QLatin1Char('-')) && arguments[0] != QLatin1String("-"))) {
        PrintError(QStringLiteral("tesselctl backup: name one folder\nusage: tesselctl %1\n")
                       .arg(QString::fromLatin1(kSynopsis)));
        return kExitBadArguments;
    }
    return BackUpPrinter(QStringLiteral("backup"), source, arguments[0], true);
}

const CommandRegistration kBackup("backup", kSynopsis, Backup);

} // namespace

int BackUpPrinter(const QString& command, const PrinterTarget& source, const QString& dir, bool listFiles)
{
    const QString folder = QDir(dir).absolutePath();
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isWritable()) {
        PrintError(QStringLiteral("tesselctl %1: cannot write into the folder \"%2\"\n").arg(command, PlainText(dir)));
        return kExitBadArguments;
    }

    TerminalProgress progress;
    auto connection = ConnectPrinter(source);
    if (!connection)
        return kExitPrinterUnavailable;
    QString printerName;
    std::vector<BackedUp> profiles;
    int failures = 0;
    int records = 0;
    // From here every return goes through Disconnect.
    const int status = [&]() -> int {
        if (!CheckPrinterTakesProfiles(*connection))
            return kExitPrinterUnavailable;
        const std::shared_ptr<ProfileList> list = connection->GetProfileList();
        if (!list) {
            PrintAlert("PrinterUnavailable", "PrinterUnavailableDesc");
            return kExitPrinterUnavailable;
        }
        printerName = connection->CopyPrinterName();
        records = list->GetCount();
        int worst = kExitDone;
        std::set<std::pair<int, uint32_t>> seen;
        ProfileReadback readback(*connection);
        for (int i = 0; i < list->GetCount(); ++i) {
            const ColorProfile* record = list->GetProfile(i);
            const ZanType kind = record->GetZanType();
            const uint32_t id = record->GetProfileID();
            // A catalogue that names one profile twice names one file.
            if (!IsKnownZanType(kind) || !seen.insert({kind, id}).second)
                continue;
            const QString which = QStringLiteral("%1 %2").arg(KindWord(kind)).arg(id);
            const StoredProfile stored = readback.Read(kind, id);
            ProgressDialogReset();
            if (!stored.ok()) {
                PrintError(QStringLiteral("tesselctl %1: %2 (%3): %4\n")
                               .arg(command, which, PlainText(record->GetFileName()), PlainText(stored.Explanation())));
                ++failures;
                if (stored.outcome == StoredProfile::kNoAnswer) {
                    // The printer is gone; each further profile would wait for it again.
                    PrintAlert("PrinterUnavailable", "PrinterUnavailableDesc");
                    return kExitPrinterUnavailable;
                }
                worst = std::max<int>(worst, kExitPrinterRefused);
                continue;
            }
            BackedUp entry;
            entry.kind = kind;
            entry.id = id;
            entry.fileName = record->GetFileName();
            entry.comment = record->GetComments();
            entry.size = stored.bytes.size();
            entry.sha256 = QCryptographicHash::hash(stored.bytes, QCryptographicHash::Sha256).toHex();
            entry.file = QStringLiteral("%1-%2.icc").arg(KindWord(kind)).arg(id);
            entry.pending = std::make_unique<PendingFile>(folder + QLatin1Char('/') + entry.file);
            const QString error = entry.pending->Write(stored.bytes);
            if (!error.isEmpty()) {
                PrintError(QStringLiteral("tesselctl %1: cannot write \"%2\": %3\n")
                               .arg(command, PlainText(entry.pending->FinalPath()), error));
                return kExitBadArguments;
            }
            profiles.push_back(std::move(entry));
        }
        return worst;
    }();
    connection->Disconnect();
    ProgressDialogReset();
    if (status != kExitDone) {
        // The temporary files go with their objects: the folder is as it was.
        if (failures > 0)
            PrintError(QStringLiteral("tesselctl %1: no backup written; %2 of %3 profiles could not be read back\n")
                           .arg(command)
                           .arg(failures)
                           .arg(records));
        return status;
    }

    for (BackedUp& profile : profiles) {
        const QString error = profile.pending->Commit();
        if (!error.isEmpty()) {
            PrintError(QStringLiteral("tesselctl %1: cannot write \"%2\": %3\n")
                           .arg(command, PlainText(profile.pending->FinalPath()), error));
            return kExitBadArguments;
        }
    }
    // The manifest last: a folder with a manifest holds every file it names.
    PendingFile manifest(folder + QLatin1Char('/') + QLatin1String(kManifestFileName));
    QString error = manifest.Write(Manifest(printerName, profiles).toJson(QJsonDocument::Indented));
    if (error.isEmpty())
        error = manifest.Commit();
    if (!error.isEmpty()) {
        PrintError(QStringLiteral("tesselctl %1: cannot write \"%2\": %3\n")
                       .arg(command, PlainText(manifest.FinalPath()), error));
        return kExitBadArguments;
    }
    SyncFolder(folder);

    if (!listFiles)
        return kExitDone;
    QString text;
    for (const BackedUp& profile : profiles)
        text += QStringLiteral("%1\t%2\t%3\n").arg(KindWord(profile.kind)).arg(profile.id).arg(profile.file);
    PrintOut(text);
    return kExitDone;
}
