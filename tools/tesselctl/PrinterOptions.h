// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CommandLine.h"
#include "CommandText.h"
#include "printer/PrinterConnection.h"
#include "profile/ZanType.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class ProfileList;

// What the printer commands (info, list, add, delete) share: which printer,
// how to reach it, how to tell the user, and the kind words.

// The printer named on the command line: "-p HOST" for TCP (the address as a
// user types it in the chooser) or "--usb ADDRESS" for a USB device. Only
// ConnectPrinter depends on the type.
struct PrinterTarget {
    ConnectionType type = kConnectionTCP;
    PrinterConnectInfo info;
};

// The printer the parser found: "-p HOST" or "--usb ADDRESS", exactly one.
// false, after the alert, for an empty address.
bool TargetOf(const CommandArguments& arguments, PrinterTarget& target);

// --timeout SECONDS: how long every link of the run waits for a silent
// printer (default 20 seconds). false for anything but a number of seconds
// above 0 and at most a day.
bool SetPrinterTimeout(const QString& seconds);

// A connection that has answered the echo probe, with its link open for the
// caller's exchanges (the caller Disconnects), or null after printing the
// "PrinterUnavailable" alert. The probe goes out on that link, so a command
// makes one link in all.
std::unique_ptr<PrinterConnection> ConnectPrinter(const PrinterTarget& target);

// The chooser's test of a printer on the link ConnectPrinter left open: it
// handles profiles and has a file system, and what else is asked (the ICC
// versions). Reports the matching alert and returns false otherwise; the
// caller ends with kExitPrinterUnavailable.
bool CheckPrinterTakesProfiles(PrinterConnection& connection, ReadinessQuestions also = 0);
// The catalogue of a printer that passes that test; null after the alert.
std::shared_ptr<ProfileList> CheckedCatalogue(PrinterConnection& connection);

// Prints a localised alert (title and description keys) on standard error.
void PrintAlert(const char* titleKey, const char* descriptionKey);
// The "PrinterUnavailable" alert, noted with kExitPrinterUnavailable.
void ReportUnavailable();
// The same, noted as the run's outcome for JSON with its status and code.
void ReportAlert(int status, const QString& code, const char* titleKey, const char* descriptionKey);
// The alert's text on one line, as JSON's "message" gives it.
QString AlertMessage(const char* titleKey, const char* descriptionKey);

// Prints "tesselctl COMMAND: message" on standard error and notes it as the
// run's outcome; returns status.
int ReportFailure(const QString& command, int status, const QString& code, const QString& message);

// Reads a profile number 1 .. the configured maximum; false after the usage
// error.
bool ParseProfileID(const QString& command, const QString& text, uint32_t& out);
// Reads --kind; false after the usage error.
bool ParseKind(const QString& command, const QString& text, ZanType& out);

// Installs a progress reporter on standard error while it lives, when that
// is a terminal and the thread's output is not being collected; otherwise
// nothing is reported.
class TerminalProgress {
public:
    TerminalProgress();
    ~TerminalProgress();
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

private:
    class Sink;
    std::unique_ptr<Sink> mSink;
};
