// SPDX-License-Identifier: GPL-3.0-or-later
// tesselctl backup -p HOST DIR: every profile the printer stores, read back
// into DIR as .icc files with a manifest.

#include "BackupRestore.h"
#include "Command.h"
#include "JsonOutput.h"

#include "printer/Progress.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

namespace {

int Backup(const CommandArguments& arguments)
{
    PrinterTarget source;
    if (!TargetOf(arguments, source))
        return kExitBadArguments;
    // The registration asks for exactly one positional argument, so value(0) is DIR.
    return BackUpPrinter(arguments.command, source, arguments.positional.value(0), true);
}

const CommandRegistration kBackup({QStringLiteral("backup"),
                                   "CtlBackupSummary",
                                   PrinterUse::kOne,
                                   {},
                                   {QStringLiteral("DIR"), "CtlArgBackupDir", ValueHint::kFolder, 1, 1},
                                   Backup});

} // namespace

int BackUpPrinter(const QString& command, const PrinterTarget& source, const QString& dir, bool listFiles)
{
    // Done before connecting, so a folder that cannot be prepared ends the run without contacting
    // the printer.
    const QString folder = PrepareBackupFolder(dir);
    if (folder.isEmpty()) {
        PrintError(TextLine("CtlBackupCannotWriteFolder").arg(command, PlainText(dir)));
        return kExitBadArguments;
    }

    TerminalProgress progress;
    auto connection = ConnectPrinter(source);
    if (!connection)
        return kExitPrinterUnavailable;
    BackupReport report;
    // A failed check does not return at once: the connection still has to be closed and the
    // progress display cleared, which both paths share below.
    const bool checked = CheckPrinterTakesProfiles(*connection);
    if (checked) {
        BackupProgress told;
        // Takes the progress display off the terminal before an error line is printed. A profile
        // that was not read is reported here, as it happens, and the run's status is settled later
        // from the report's outcome.
        told.read = [&command](ZanType kind, uint32_t id, const QString& fileName, const StoredProfile& stored) {
            ProgressDialogReset();
            if (!stored.ok())
                PrintError(QStringLiteral("tesselctl %1: %2 %3 (%4): %5\n")
                               .arg(command, KindWord(kind))
                               .arg(id)
                               .arg(PlainText(fileName), PlainText(stored.Explanation())));
        };
        report = BackUpProfiles(*connection, folder, told);
    }
    connection->Disconnect();
    ProgressDialogReset();
    if (!checked)
        return kExitPrinterUnavailable;

    int status = kExitDone;
    // Turns the outcome into an exit status. Only kWritten leaves kExitDone; a failed write counts
    // as a bad argument, since the folder came from the command line, while profiles the printer
    // did not hand back count as a refusal.
    switch (report.outcome) {
    case BackupReport::kWritten: break;
    case BackupReport::kNoList:
    case BackupReport::kPrinterGone:
        // The printer is gone; each further profile would wait for it again.
        ReportUnavailable();
        status = kExitPrinterUnavailable;
        break;
    case BackupReport::kNotAllRead: status = kExitPrinterRefused; break;
    case BackupReport::kWriteFailed:
        PrintError(TextLine("CtlBackupCannotWrite").arg(command, PlainText(report.failedPath), report.writeError));
        status = kExitBadArguments;
        break;
    }
    // The closing message sets the failures against the number of records: with 2 unread out of
    // 10, it is given 2 and 10. It is left out when no single profile failed, as when the list
    // itself could not be had.
    if (status != kExitDone) {
        // The temporary files went with the report: the folder is as it was.
        if (!report.failures.empty())
            PrintError(TextLine("CtlBackupNotWritten").arg(command).arg(report.failures.size()).arg(report.records));
        return status;
    }

    // A caller that passes false gets the status alone, with neither lines nor a "profiles" field.
    if (!listFiles)
        return kExitDone;
    QString text;
    QJsonArray profiles;
    for (const BackedUpProfile& profile : report.profiles) {
        // Text and JSON are built in the same pass, so both hold the same profiles in the same
        // order. A line reads kind, tab, number, tab, file.
        text += QStringLiteral("%1\t%2\t%3\n").arg(KindWord(profile.kind)).arg(profile.id).arg(profile.file);
        profiles.append(QJsonObject {{QStringLiteral("kind"), KindWord(profile.kind)},
                                     {QStringLiteral("id"), qint64(profile.id)},
                                     {QStringLiteral("file"), profile.file}});
    }
    // Set in either mode; only the plain text depends on JsonOutput().
    SetJsonField(QStringLiteral("profiles"), profiles);
    if (!JsonOutput())
        PrintOut(text);
    return kExitDone;
}
