// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Command.h"

#include <QString>
#include <QStringList>

// One command on many printers at once (PrinterUse::kMany):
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

// The hosts of a printer list file, one a line, blank lines and "#"
// comments left out, appended to hosts; false when it cannot be read.
bool ReadPrinterFile(const QString& path, QStringList& hosts);

// Runs the command once per host, each with its own thread and connection,
// at most --jobs at a time.
int RunOnManyPrinters(const CommandSpec& command, const CommandArguments& arguments, const QStringList& hosts);
