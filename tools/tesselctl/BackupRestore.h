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
int RestoreBackup(const QString& command, const PrinterTarget& target, const QString& dir, bool replace);
