// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CommandLine.h"

#include <QString>
#include <QStringList>

// What every command of tesselctl shares: its exit statuses and its output.
// Each command file registers itself with a static CommandRegistration
// (CommandLine.h), so adding a command touches no other file.
//
// Exit statuses shared by every command.
enum ExitStatus : int {
    kExitDone = 0,
    kExitBadArguments = 1, // bad arguments or an unreadable file
    kExitPrinterUnavailable = 2, // no connection, no answer, time-out
    kExitNotAcceptable = 3, // not an acceptable profile, or a version the printer refuses
    kExitNumberUsed = 4, // the profile number is already taken
    kExitPrinterRefused = 5, // the printer did not take the upload or the deletion
    kExitNotStored = 6, // delete or comment of a number the printer does not store
};

// Whether status a is graver than b, for the one status of a run that ends
// differently on several printers or entries: a printer that failed half-way
// outranks one that never answered, which outranks a bad argument or file,
// then a profile refused, a number not stored, a number already used.
bool GraverStatus(int a, int b);
inline int GravestStatus(int a, int b) { return GraverStatus(b, a) ? b : a; }

// Text for standard error and standard output, UTF-8.
void PrintOut(const QString& text);
void PrintError(const QString& text);

// Output collected instead of printed, for running commands on many printers
// at once: while one is installed on a thread, PrintOut and PrintError of that
// thread append to it. null ends the collection.
struct CapturedOutput {
    QString out;
    QString err;
};
void CaptureThreadOutput(CapturedOutput* output);
bool ThreadOutputCaptured();
