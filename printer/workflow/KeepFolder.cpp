// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/workflow/KeepFolder.h"
#include "base/LocalText.h"

#include "printer/PrinterConnection.h"
#include "profile/ColorProfile.h"
#include "profile/ProfileList.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <thread>

namespace {

QString Which(ZanType kind, uint32_t id) { return QStringLiteral("%1 %2").arg(BackupKindWord(kind)).arg(id); }

} // namespace

QString KeptProfile::Explanation() const
{
    switch (outcome) {
    case kKept: return LocalText("KeptIn", "kept in %1").arg(file);
    case kNotRead:
        return noCatalogue ? LocalText("KeepNoCatalogue", "the printer's catalogue could not be read")
                           : stored.Explanation();
    case kNotWritten: return LocalText("KeepCannotWrite", "cannot keep it in %1: %2").arg(folder, error);
    }
    return {};
}

KeepFolder::KeepFolder() : mDated(true) {}

KeepFolder::KeepFolder(const QString& folder) : mPath(QDir(folder).absolutePath()) {}

QString KeepFolder::DefaultParent()
{
    // Only an absolute XDG_STATE_HOME counts; a relative one is to be ignored.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(state + QStringLiteral("/tessel/replaced"));
}

QString KeepFolder::Prepare()
{
    if (mPrepared)
        return {};
    if (mDated) {
        const QString parent = DefaultParent();
        if (!QDir().mkpath(parent))
            return LocalText("KeepCannotMakeFolder", "cannot make the folder %1").arg(parent);
        // mkdir fails on a name that exists, so two runs in the same second
        // never share a folder.
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
        for (int n = 1; n < 1000 && !mPrepared; ++n) {
            const QString name = n == 1 ? stamp : QStringLiteral("%1-%2").arg(stamp).arg(n);
            if (QDir(parent).mkdir(name)) {
                mPath = QDir(parent).filePath(name);
                mPrepared = true;
            }
        }
        if (!mPrepared)
            return LocalText("KeepCannotMakeNewFolder", "cannot make a new folder in %1").arg(parent);
        return {};
    }

    if (PrepareBackupFolder(mPath).isEmpty())
        return LocalText("KeepCannotWriteFolder", "cannot make or write into the folder");
    // A folder that holds a backup already keeps what it holds.
    if (QFileInfo::exists(QDir(mPath).filePath(QLatin1String(kManifestFileName)))) {
        std::vector<BackupEntry> entries;
        if (ReadBackup(mPath, entries))
            return LocalText("KeepUnreadableManifest", "it holds a %1 that restore cannot read")
                .arg(QLatin1String(kManifestFileName));
        for (const BackupEntry& entry : entries) {
            BackedUpProfile profile;
            profile.kind = entry.kind;
            profile.id = entry.id;
            profile.fileName = entry.fileName;
            profile.comment = entry.comment;
            profile.size = qsizetype(entry.size);
            profile.sha256 = Sha256::Hex(entry.sha256);
            profile.file = QDir(mPath).relativeFilePath(entry.path);
            mEntryTexts.push_back(BackupManifestEntryText(profile));
            mProfiles.push_back(std::move(profile));
        }
    }
    mPrepared = true;
    return {};
}

KeptProfile KeepFolder::Keep(PrinterConnection& connection, ZanType kind, uint32_t id)
{
    ColorProfile record;
    record.SetZanType(kind);
    record.SetProfileID(id);
    const std::shared_ptr<ProfileList> list = connection.GetProfileList();
    if (!list) {
        KeptProfile kept;
        kept.kind = kind;
        kept.id = id;
        kept.folder = mPath;
        kept.stored.outcome = StoredProfile::kNoAnswer;
        kept.stored.name = record.GetName();
        kept.noCatalogue = true;
        return kept;
    }
    for (int i = 0; i < list->GetCount(); ++i) {
        const ColorProfile* listed = list->GetProfile(i);
        if (listed->GetZanType() == kind && listed->GetProfileID() == id)
            return Keep(connection, *listed);
    }
    // Not in the catalogue: the read back says what the printer holds.
    return Keep(connection, record);
}

KeptProfile KeepFolder::Keep(PrinterConnection& connection, const ColorProfile& record)
{
    KeptProfile kept;
    kept.kind = record.GetZanType();
    kept.id = record.GetProfileID();
    kept.fileName = record.GetFileName();
    kept.comment = record.GetComments();
    kept.folder = mPath;

    // Read before anything is made: a printer that cannot hand the profile
    // back leaves no empty folder behind.
    ProfileReadback readback(connection);
    kept.stored = readback.Read(kept.kind, kept.id);
    if (!kept.stored.ok())
        return kept;

    kept.outcome = KeptProfile::kNotWritten;
    if (const QString error = Prepare(); !error.isEmpty()) {
        kept.error = error;
        return kept;
    }
    kept.folder = mPath;
    if (std::any_of(mProfiles.begin(), mProfiles.end(),
                    [&](const BackedUpProfile& p) { return p.kind == kept.kind && p.id == kept.id; })) {
        kept.error = LocalText("KeepAlreadyHolds", "it already holds a kept profile %1").arg(Which(kept.kind, kept.id));
        return kept;
    }
    if (mPrinterName.isEmpty())
        mPrinterName = connection.CopyPrinterName();

    // The digest is taken while the file is written: the printer, which
    // waits for both, need not wait for one after the other.
    BackedUpProfile entry;
    std::thread hashing(
        [&] { entry = BackedUpEntry(kept.kind, kept.id, kept.fileName, kept.comment, kept.stored.bytes); });
    const QString file = QDir(mPath).filePath(BackupFileName(kept.kind, kept.id));
    // The manifest's folder sync below makes this rename lasting too.
    QString written = WriteFileWhole(file, kept.stored.bytes, FolderSync::kLater);
    hashing.join();
    if (!written.isEmpty()) {
        kept.error = std::move(written);
        return kept;
    }
    // The whole manifest again after each profile, so that the folder can
    // be restored whatever stops the run.
    mEntryTexts.push_back(BackupManifestEntryText(entry));
    const QString manifest = QDir(mPath).filePath(QLatin1String(kManifestFileName));
    if (QString error = WriteFileWhole(manifest, BackupManifestText(mPrinterName, mEntryTexts)); !error.isEmpty()) {
        mEntryTexts.pop_back();
        kept.error = std::move(error);
        return kept;
    }
    mProfiles.push_back(std::move(entry));
    kept.outcome = KeptProfile::kKept;
    kept.file = file;
    return kept;
}
