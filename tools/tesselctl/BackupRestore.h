// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PrinterOptions.h"
#include "printer/workflow/PrinterBackup.h"

#include <QString>

// The backup folder's layout and the work itself: printer/workflow/PrinterBackup.h.
// These print to the terminal and return an exit status of Command.h;
// command names the caller in messages.

// Reads every stored profile of the printer back into dir (made when
// missing). All or nothing: the files go to temporary names and are renamed
// into place, then the manifest, only once every profile read back whole.
// listFiles prints one line per profile: kind, number, file.
int BackUpPrinter(const QString& command, const PrinterTarget& source, const QString& dir, bool listFiles);

// Uploads every profile of the backup in dir under its kind, number and
// comment, each file checked against the manifest first. A used number is
// skipped and reported unless replace, which replaces the stored profile.
// Every manifest entry gets a line (or a JSON object): kind, number, result.
// Where a replace keeps the profile it removes: --no-keep, --keep DIR, or
// a new dated keep folder.
struct KeepChoice {
    bool none = false;
    QString folder; // empty: the default
};
// The choice of a command's --keep and --no-keep; false (with its usage
// message) when --keep names no folder.
bool KeepChoiceOf(const CommandArguments& arguments, KeepChoice& choice);

int RestoreBackup(const QString& command, const PrinterTarget& target, const QString& dir, bool replace,
                  const KeepChoice& keep = {});

// Every profile of source onto target, streamed (CloneProfiles); the same
// report as a restore's, a profile the source did not hand back "not-read".
int ClonePrinter(const QString& command, const PrinterTarget& source, const PrinterTarget& target, bool replace,
                 const KeepChoice& keep);

// What went wrong with one profile of a restore or a clone, on stderr; path
// names its file, when it came from one.
void PrintRestoreFailure(const QString& command, const RestoreResult& result, const QString& path);
// Where the profiles a run replaced are kept, and each one that was lost.
void PrintKept(const std::vector<RestoreResult>& results, const QString& folder);

// One line (or JSON object of "results") per profile of a restore or a clone.
void PrintRestoreResults(const std::vector<RestoreResult>& results);
// Says how many profiles were not tried, when any were not.
void PrintNotTried(const QString& command, const std::vector<RestoreResult>& results);
// The exit status of the worst result, ranked by what it means.
int RestoreExitStatus(const std::vector<RestoreResult>& results);

// Says on standard error what is wrong with a backup folder, as restore does.
void PrintBackupProblem(const QString& command, const BackupProblem& problem);
