#pragma once

#include "Command.h"

#include <QString>
#include <QStringList>

// One command on many printers at once:
//
//   tesselctl -p HOST -p HOST ... COMMAND ...    or    --printers FILE (one host a line)
//   [--jobs N]   at most N links at a time (default 16)
//   [--json]     a JSON array of {"printer", "status", "exit", ...} instead of a table
//
// Each printer gets its own thread and its own connection (a connection is
// not thread-safe), runs the command as it would alone, and has its output
// collected; a printer that does not answer holds up no other. The results
// come out in the order the printers were named, and the exit status is the
// worst (highest) of them.

inline constexpr int kDefaultJobs = 16;

// The commands that can: info, list, add, delete, comment and restore.
bool RunsOnManyPrinters(const QString& command);

// True when the arguments ask for this: -p more than once, --printers or --jobs.
bool NamesManyPrinters(const QStringList& arguments);

// Runs function once per printer; synopsis tells whether the command takes
// --json itself. Commands other than info, list, add, delete, comment and
// restore are refused.
int RunOnManyPrinters(const QString& command, const QString& synopsis, CommandFunction function,
                      const QStringList& arguments);
