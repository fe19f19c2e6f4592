// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Backing up a printer's stored profiles into a folder and restoring them,
// for every front end: tesselctl's backup, restore and clone, and the main
// window's Back Up Printer… and Restore…. Nothing here prints or shows
// anything; each front end turns the results into its own words.
//
// A backup folder: one .icc file per stored profile, named by kind and number
// ("rgb-5.icc"), and manifest.json, written last:
//
//   {"printer": "<display name>",
//    "profiles": [{"kind": "rgb", "id": 5, "fileName": "Office.icc", "comment": "Proofs",
//                  "size": 3144, "sha256": "<hex>", "file": "rgb-5.icc"}]}
//
// fileName and comment are what the printer's catalogue says (null when it
// says nothing); file is relative to the folder.

#include "base/Sha256.h"
#include "printer/ops/ProfileReadback.h"
#include "printer/workflow/ProfileWorkflow.h"
#include "profile/ColorProfile.h"
#include "profile/ZanType.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class KeepFolder;
class PrinterConnection;

inline constexpr char kManifestFileName[] = "manifest.json";

// The manifest's kind words: "rgb", "printer", "cmyk", "link"; null for no kind.
QString BackupKindWord(ZanType kind);
std::optional<ZanType> BackupKindFromWord(const QString& word);

// Writes bytes to path through a hidden temporary name beside it, renamed into
// place once on the disk, so no half-written file ever carries the name; an
// empty string, or the reason it failed (the old file, if any, is left).
// kLater leaves the rename to the next kNow write into the same folder,
// whose folder sync makes both lasting.
enum class FolderSync : uint8_t { kNow, kLater };
QString WriteFileWhole(const QString& path, const QByteArray& bytes, FolderSync folderSync = FolderSync::kNow);

// A profile's file in a backup folder: "rgb-5.icc".
QString BackupFileName(ZanType kind, uint32_t id);

// ---- Backup ----------------------------------------------------------------

// One profile as the backup holds it.
struct BackedUpProfile {
    ZanType kind = kZanTypeNone;
    uint32_t id = 0;
    QString fileName; // as the catalogue says; null when it says nothing
    QString comment;
    qsizetype size = 0;
    QByteArray sha256; // lower-case hex of the file's bytes
    QString file; // relative to the folder
};

// The entry for a stored profile read back as bytes, under the folder's
// file name of its kind and number ("rgb-5.icc").
BackedUpProfile BackedUpEntry(ZanType kind, uint32_t id, const QString& fileName, const QString& comment,
                              const QByteArray& bytes);

// The manifest text of a folder that holds profiles, as restore reads it.
// Every writer of a backup folder (backup, the keep folder) writes this one.
QByteArray BackupManifestText(const QString& printer, const std::vector<BackedUpProfile>& profiles);
// The same from its entries' texts: a writer that adds one profile at a
// time (the keep folder) lays each entry out once, not at every rewrite.
QByteArray BackupManifestEntryText(const BackedUpProfile& profile);
QByteArray BackupManifestText(const QString& printer, const std::vector<QByteArray>& entryTexts);

// A profile that could not be read back.
struct ProfileReadFailure {
    ZanType kind = kZanTypeNone;
    uint32_t id = 0;
    QString fileName; // as the catalogue says
    StoredProfile stored; // what the reading came to
};

struct BackupReport {
    enum Outcome : uint8_t {
        kWritten, // every stored profile is in the folder, with the manifest
        kNoList, // the catalogue could not be read
        kPrinterGone, // a read went unanswered: the printer is gone, the rest was not tried
        kNotAllRead, // some profiles could not be read back (failures)
        kWriteFailed, // the folder could not take a file (failedPath, writeError)
    };
    Outcome outcome = kNoList;
    QString printerName;
    int records = 0; // the catalogue's records
    // The profiles read back; in the folder only when kWritten.
    std::vector<BackedUpProfile> profiles;
    std::vector<ProfileReadFailure> failures;
    QString failedPath;
    QString writeError;
};

// Told before each profile is read (index counts from 0 up to count), and
// after with what came of it.
struct BackupProgress {
    std::function<void(int index, int count, ZanType kind, uint32_t id)> starting;
    std::function<void(ZanType kind, uint32_t id, const QString& fileName, const StoredProfile& stored)> read;
};

// The absolute path of dir, made when missing; empty when it cannot be made
// or written into.
QString PrepareBackupFolder(const QString& dir);

// Reads every stored profile of the printer back into folder (from
// PrepareBackupFolder). The caller holds the link open and has checked that the
// printer takes profiles. All or nothing: the files go to temporary names and
// are renamed into place, then the manifest, only once every profile read back
// whole; otherwise the folder is as it was. A catalogue that names a profile
// twice names one file, and records of no known kind are passed over.
BackupReport BackUpProfiles(PrinterConnection& connection, const QString& folder, const BackupProgress& progress = {});

// ---- Restore ---------------------------------------------------------------

// One profile of a backup's manifest, checked against its file.
struct BackupEntry {
    ZanType kind = kZanTypeNone;
    uint32_t id = 0;
    QString fileName;
    QString comment;
    QString path; // the file's absolute path, inside the folder
    // What the manifest says of the file and the check found in it; the
    // bytes stay in the file, read again (and checked again) as they go out.
    uint64_t size = 0;
    Sha256::Digest sha256 {};
    std::unique_ptr<ColorProfile> profile;
};

// What is wrong with a backup folder; kNone when it can be restored.
struct BackupProblem {
    enum Kind : uint8_t {
        kNone,
        kManifestUnreadable, // path: the manifest
        kNotAManifest, // path: the manifest
        kMalformedEntry, // entry
        kNumberOutOfRange, // entry, number
        kListedTwice, // entry, kind, id
        kCommentTooLong, // kind, id
        kFileOutside, // kind, id, file: the manifest's text
        kFileUnreadable, // kind, id, path
        kFileChanged, // kind, id, path: its size or checksum differs
        kProfileNotUsable, // kind, id: not a profile the printers store
        kKindNotOffered, // kind, id: the profile cannot be stored as that kind
    };
    Kind what = kNone;
    int entry = 0; // the manifest's entry, counted from 1
    ZanType kind = kZanTypeNone;
    uint32_t id = 0;
    uint64_t number = 0;
    QString path;
    QString file;
    QString reason; // why a file could not be read ("not a regular file"), when known

    explicit operator bool() const { return what != kNone; }
};

// How much a manifest must say. One that backup wrote states every field; a
// hand-written one needs only kind, id and file: comment defaults to empty,
// fileName to the file's own name, and size and sha256 are checked only
// where they are given.
enum class ManifestRules : uint8_t {
    kWrittenByBackup,
    kHandWrittenAllowed,
};

// Reads the manifest of the backup in folder (an absolute path) and checks
// every file against it, before anything goes to a printer, a file at a time
// in blocks: memory does not grow with the backup. The manifest is outside
// input: its files must lie inside the folder, anything but a regular file
// (a pipe, a device) is refused before it is read, and a manifest's size
// never decides how much is read.
BackupProblem ReadBackup(const QString& folder, std::vector<BackupEntry>& entries,
                         ManifestRules rules = ManifestRules::kWrittenByBackup);

// What came of one profile of a restore or a clone; every profile gets one.
struct RestoreResult {
    enum Status : uint8_t {
        kRestored, // stored, and the catalogue lists it
        kReplaced, // stored over the profile that held its number
        kSkipped, // its number is used and replacing was not asked for
        kFailed, // not stored (outcome says why)
        kNotConfirmed, // stored whole, but the catalogue read that confirms it failed
        kNotTried, // the printer had stopped answering before its turn, or a cancel came
                   // first or stopped it with nothing of it left
        kNotRead, // a clone's source did not hand it back whole (readFailure says why)
    };
    ZanType kind = kZanTypeNone;
    uint32_t id = 0;
    QString fileName;
    Status status = kNotTried;
    WorkflowResult outcome = WorkflowOutcome::kPrinterUnavailable; // what the add came to, once tried
    QString readFailure; // kNotRead: why, in plain words
};

// "restored", "replaced", "skipped", "failed", "not-confirmed", "not-tried",
// "not-read".
const char* RestoreStatusWord(RestoreResult::Status status);

struct RestoreProgress {
    std::function<void(int index, int count, const BackupEntry& entry)> starting;
    std::function<void(const RestoreResult& result)> finished;
};

// Uploads every entry under its kind, number and comment through the add
// workflow, each on links of its own, its bytes read from its file again and
// checked against the digest ReadBackup took. A used number is skipped unless
// replace, which replaces the stored profile. Each version is checked against
// the range the printer states (ProfileWorkflow::CheckVersion). Once the printer
// stops answering every further entry is not tried (each would wait for it
// again); so after a cancel (PrinterConnection::Cancel). One result per
// entry, in the manifest's order.
// keep: where replaced profiles are kept (null: nowhere); by default a new
// dated keep folder for the run.
std::vector<RestoreResult> RestoreProfiles(PrinterConnection& connection, std::vector<BackupEntry>& entries,
                                           bool replace, const RestoreProgress& progress = {},
                                           ProfileWorkflow::CatalogueReader reader = {},
                                           const std::optional<std::shared_ptr<KeepFolder>>& keep = std::nullopt);

// ---- Clone -----------------------------------------------------------------

struct CloneReport {
    bool listed = false; // false: the source's catalogue could not be read
    bool sourceGone = false; // a read went unanswered: the rest was not read
    // One per profile of the source's catalogue (each kind and number once,
    // of a known kind), in its order.
    std::vector<RestoreResult> results;
};

struct CloneProgress {
    std::function<void(int index, int count, ZanType kind, uint32_t id)> starting;
    std::function<void(const RestoreResult& result)> finished;
};

// Every stored profile of source onto target under its kind, number, file
// name and comment, streamed: each is read back and checked as a backup
// reads it, then uploaded through the add workflow from memory, with no
// folder between. The source's link reads the next profile on a thread of
// its own while the current one goes to the target, so a clone takes about
// as long as the slower of the two; at most two profiles wait in memory.
// Both connections are open and checked (the target's ICC version range
// read); source is used on the reading thread only until this returns.
// A used number is skipped unless replace. A target that stops answering
// ends the clone (the rest not tried), as does a source that does.
// keep as for RestoreProfiles.
CloneReport CloneProfiles(PrinterConnection& source, PrinterConnection& target, bool replace,
                          const CloneProgress& progress = {}, ProfileWorkflow::CatalogueReader reader = {},
                          const std::optional<std::shared_ptr<KeepFolder>>& keep = std::nullopt);
