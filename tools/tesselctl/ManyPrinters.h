#pragma once

#include "Command.h"

#include <QString>
#include <QStringList>

// One command on many printers at once:
//
//   tesselctl -p HOST -p HOST ... COMMAND ...    or    --printers FILE (one host a line)
//   [--jobs N]   at most N links at a time (default 16)
//   [--json]     one document, {"printers": [each printer's own object], ...}
//
// Each printer gets its own thread and its own connection (a connection is
// not thread-safe), runs the command as it would alone, and has its output
// collected; a printer that does not answer holds up no other. The results
// come out in the order the printers were named, and the exit status is the
// gravest of them (GraverStatus).

inline constexpr int kDefaultJobs = 16;

// The commands that can: info, list, add, delete, comment and restore.
bool RunsOnManyPrinters(const QString& command);

// True when the arguments ask for this: -p more than once, --printers or --jobs.
bool NamesManyPrinters(const QStringList& arguments);

// Runs function once per printer. Commands other than info, list, add,
// delete, comment and restore are refused.
int RunOnManyPrinters(const QString& command, CommandFunction function, const QStringList& arguments);
