// SPDX-License-Identifier: GPL-3.0-or-later
// tesselctl restore -p HOST DIR [--replace]: every profile of a backup made by
// tesselctl backup, uploaded under its kind, number and comment.

#include "BackupRestore.h"
#include "Command.h"
#include "JsonOutput.h"
#include "OutcomeCodes.h"
#include "WorkflowExit.h"

#include "base/TesselInfo.h"
#include "printer/Progress.h"
#include "printer/workflow/KeepFolder.h"
#include "profile/ProfileRules.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace {

// Uploads a backup to a printer and reports what became of each profile. RestoreBackup reads the
// whole backup first, then checks the printer, and hands the entries to RestoreProfiles, whose
// callbacks print failures as they happen. The finished results then pass through PrintNotTried,
// PrintRestoreResults and PrintKept, and RestoreExitStatus reduces them to one exit status.
// Messages go to standard error and the table of results to standard output, or into the JSON
// fields of the run.
QString Which(ZanType kind, uint32_t id) { return QStringLiteral("%1 %2").arg(KindWord(kind)).arg(id); }

// Says what is wrong with the backup, as it was found.
void PrintProblem(const QString& command, const BackupProblem& problem)
{
    // Built before the switch for the cases that name a profile; those about the manifest itself
    // use the path or the entry's place instead.
    const QString which = Which(problem.kind, problem.id);
    const QString where = Text("CtlManifestEntry").arg(problem.entry);
    QString message;
    switch (problem.what) {
    case BackupProblem::kNone: return;
    case BackupProblem::kManifestUnreadable:
        message = Text("CtlManifestUnreadable").arg(PlainText(problem.path));
        break;
    case BackupProblem::kNotAManifest: message = Text("CtlNotAManifest").arg(PlainText(problem.path)); break;
    case BackupProblem::kMalformedEntry: message = Text("CtlEntryMalformed").arg(where); break;
    case BackupProblem::kNumberOutOfRange:
        message = Text("CtlEntryNumber").arg(where).arg(TesselInfo::GetProfileIDMax()).arg(problem.number);
        break;
    case BackupProblem::kListedTwice: message = Text("CtlEntryTwice").arg(where, which); break;
    case BackupProblem::kCommentTooLong: message = Text("CtlEntryCommentLong").arg(which).arg(kCommentLimit); break;
    case BackupProblem::kFileOutside: message = Text("CtlEntryOutside").arg(which, PlainText(problem.file)); break;
    case BackupProblem::kFileUnreadable:
        message = Text("CtlEntryUnreadable").arg(which, PlainText(problem.path));
        break;
    case BackupProblem::kFileChanged: message = Text("CtlEntryChanged").arg(which, PlainText(problem.path)); break;
    case BackupProblem::kProfileNotUsable:
        // The prefix has no line end, so the alert's title follows on the same line. The return
        // skips the common print at the end, which would repeat the prefix with an empty message.
        PrintError(QStringLiteral("tesselctl %1: %2: ").arg(command, which));
        PrintAlert("ProfileError", "ProfileErrorDesc");
        return;
    case BackupProblem::kKindNotOffered: message = Text("CtlEntryKind").arg(which, KindWord(problem.kind)); break;
    }
    // The reason is added just for the two cases where a file could not be read; in the other
    // cases the message stands as it is.
    if (!problem.reason.isEmpty()
        && (problem.what == BackupProblem::kManifestUnreadable || problem.what == BackupProblem::kFileUnreadable))
        message += QStringLiteral(": ") + PlainText(problem.reason);
    PrintError(QStringLiteral("tesselctl %1: %2\n").arg(command, message));
}

int Restore(const CommandArguments& arguments)
{
    PrinterTarget target;
    // Both option checks come before the backup is read or a link is made, so a mistyped command
    // costs no exchange with the printer.
    if (!TargetOf(arguments, target))
        return kExitBadArguments;
    KeepChoice keep;
    if (!KeepChoiceOf(arguments, keep))
        return kExitBadArguments;
    return RestoreBackup(arguments.command, target, arguments.positional.value(0),
                         arguments.IsSet(QStringLiteral("replace")), keep);
}

// PrinterUse::kMany lets one backup go to several printers in a single run; Restore is then called
// once for each, with that printer as its target.
const CommandRegistration
    kRestore({QStringLiteral("restore"),
              "CtlRestoreSummary",
              PrinterUse::kMany,
              {{{QStringLiteral("replace")}, {}, "CtlOptReplaceRestore"},
               {{QStringLiteral("keep")}, QStringLiteral("DIR"), "CtlOptKeep", ValueHint::kFolder},
               {{QStringLiteral("no-keep")}, {}, "CtlOptNoKeep"}},
              {QStringLiteral("DIR"), "CtlArgRestoreDir", ValueHint::kFolder, 1, 1},
              Restore});

} // namespace

// Tells of one profile's failure as soon as it is known. Results that went well, were not tried or
// were not read print nothing here; skipped and unconfirmed ones take one line, and a failed one
// gets a heading followed by the reason.
void PrintRestoreFailure(const QString& command, const RestoreResult& result, const QString& path)
{
    const QString which = Which(result.kind, result.id);
    switch (result.status) {
    case RestoreResult::kRestored:
    case RestoreResult::kReplaced:
    case RestoreResult::kNotTried:
    case RestoreResult::kNotRead: return;
    case RestoreResult::kSkipped: PrintError(TextLine("CtlRestoreSkipped").arg(command, which)); return;
    case RestoreResult::kNotConfirmed: PrintError(TextLine("CtlRestoreNotConfirmed").arg(command, which)); return;
    case RestoreResult::kFailed: break;
    }
    // Ends the line after the colon, since the alert below takes lines of its own.
    PrintError(QStringLiteral("tesselctl %1: %2:\n").arg(command, which));
    const OutcomeMessage alert = MessageFor(result.outcome);
    // A file that gave out while read says so in its own words.
    if (result.outcome != WorkflowOutcome::kFileUnreadable)
        PrintAlert(alert.titleKey, alert.descriptionKey);
    else if (!path.isEmpty())
        PrintError(TextLine("CtlChangedWhileRead").arg(PlainText(path)));
    else
        PrintError(TextLine("CtlChangedWhileSent"));
}

void PrintNotTried(const QString& command, const std::vector<RestoreResult>& results)
{
    // Gives one count in place of a line for each profile: with 4 of 10 untried, the message gets
    // 4 and 10. With none untried it prints nothing.
    const auto untried = std::count_if(results.begin(), results.end(),
                                       [](const RestoreResult& r) { return r.status == RestoreResult::kNotTried; });
    if (untried > 0)
        PrintError(TextLine("CtlNotTriedStopped").arg(command).arg(untried).arg(results.size()));
}

// Where the profiles this run replaced are kept, and by name each one that
// could not be put back.
void PrintKept(const std::vector<RestoreResult>& results, const QString& folder)
{
    for (const RestoreResult& result : results) {
        // Looks at the outcome, not the status, because a lost original is an outcome of the
        // replacing.
        if (result.outcome != WorkflowOutcome::kReplaceLost)
            continue;
        QString name = Which(result.kind, result.id);
        if (!result.fileName.isEmpty())
            name += QStringLiteral(" (%1)").arg(PlainText(result.fileName));
        PrintError((folder.isEmpty() ? Text("ReplaceLostUnkept").arg(name)
                                     : Text("ReplaceLostWhere").arg(name, PlainText(folder)))
                   + QLatin1Char('\n'));
    }
    // Without a folder, as with --no-keep, there is no place to name, and "keptIn" is left out of
    // the JSON. The losses above have been printed by then.
    if (folder.isEmpty())
        return;
    SetJsonField(QStringLiteral("keptIn"), folder);
    PrintError(Text("ReplaceKeptNote").arg(PlainText(folder)) + QLatin1Char('\n'));
}

int RestoreExitStatus(const std::vector<RestoreResult>& results)
{
    // Starts from success, so an empty list gives kExitDone. The order of the results does not
    // matter: one kNotTried and one kNotRead give kExitPrinterRefused either way, as a refusal is
    // graver than an unavailable printer.
    int worst = kExitDone;
    for (const RestoreResult& result : results) {
        switch (result.status) {
        case RestoreResult::kRestored:
        case RestoreResult::kReplaced: break;
        case RestoreResult::kNotTried:
        case RestoreResult::kNotConfirmed: worst = GravestStatus(worst, kExitPrinterUnavailable); break;
        case RestoreResult::kSkipped:
        // These two carry an outcome of their own, and the exit status follows from it.
        case RestoreResult::kFailed: worst = GravestStatus(worst, ExitStatusFor(result.outcome.what)); break;
        // The source printer did not take the read back.
        case RestoreResult::kNotRead: worst = GravestStatus(worst, kExitPrinterRefused); break;
        }
    }
    return worst;
}

// Builds the tab-separated rows and the JSON array in one pass, so both forms list the same
// profiles in the same order. It also notes the outcome of each profile that was neither restored
// nor replaced.
void PrintRestoreResults(const std::vector<RestoreResult>& results)
{
    QString text;
    QJsonArray array;
    for (const RestoreResult& result : results) {
        const char* word = RestoreStatusWord(result.status);
        text += QStringLiteral("%1\t%2\t%3\n").arg(KindWord(result.kind)).arg(result.id).arg(QLatin1String(word));
        QJsonObject object {{QStringLiteral("kind"), KindWord(result.kind)},
                            {QStringLiteral("id"), qint64(result.id)},
                            {QStringLiteral("fileName"), StringOrNull(result.fileName)},
                            {QStringLiteral("result"), QLatin1String(word)}};
        // Not tried: no outcome of its own; the run's says why.
        const WorkflowResult outcome =
            result.status == RestoreResult::kNotTried ? WorkflowOutcome::kPrinterUnavailable : result.outcome;
        // The alert text is left out for an unreadable file, as PrintRestoreFailure also words
        // that case differently; the code still tells what happened.
        const QString message = outcome == WorkflowOutcome::kFileUnreadable ? QString() : OutcomeMessageText(outcome);
        SetOutcomeMembers(object, OutcomeCode(outcome.what), message);
        // A success is not noted, so it has no say in the outcome of the run. A skipped profile is
        // noted like a failed one.
        if (result.status != RestoreResult::kRestored && result.status != RestoreResult::kReplaced)
            NoteOutcome(ExitStatusFor(outcome.what), OutcomeCode(outcome.what), message);
        array.append(object);
    }
    SetJsonField(QStringLiteral("results"), array);
    // With --json the rows are dropped, as the array set above carries the same results.
    if (!JsonOutput())
        PrintOut(text);
}

bool KeepChoiceOf(const CommandArguments& arguments, KeepChoice& choice)
{
    choice.none = arguments.IsSet(QStringLiteral("no-keep"));
    choice.folder = arguments.Value(QStringLiteral("keep"));
    // An empty --keep is refused here because RestoreBackup takes an empty folder to mean the
    // default one; the user's wish would be lost without a word.
    if (arguments.IsSet(QStringLiteral("keep")) && choice.folder.isEmpty()) {
        UsageError(arguments.command, Text("CtlKeepTakesFolder"));
        return false;
    }
    if (choice.none && !choice.folder.isEmpty()) {
        UsageError(arguments.command, Text("CtlKeepExclusive"));
        return false;
    }
    return true;
}

int RestoreBackup(const QString& command, const PrinterTarget& target, const QString& dir, bool replace,
                  const KeepChoice& keep)
{
    std::vector<BackupEntry> entries;
    // A problem converts to true and ends the run before a link is made, so a broken backup leaves
    // the printer untouched.
    if (const BackupProblem problem = ReadBackup(QDir(dir).absolutePath(), entries)) {
        PrintProblem(command, problem);
        return kExitBadArguments;
    }

    TerminalProgress progress;
    auto connection = ConnectPrinter(target);
    if (!connection)
        return kExitPrinterUnavailable;
    const bool usable = CheckPrinterTakesProfiles(*connection, kAskVersions);
    // Closes the link of the check whether or not the printer passed, before either the early
    // return or RestoreProfiles.
    connection->Disconnect();
    ProgressDialogReset();
    if (!usable)
        return kExitPrinterUnavailable;

    // The finished callback gets no entry, just a result, so starting notes the place of the
    // current entry and finished takes the path from it. Both lambdas hold references to locals,
    // which is sound as long as they are called before RestoreProfiles returns.
    RestoreProgress told;
    size_t index = 0;
    told.starting = [&](int at, int, const BackupEntry&) { index = size_t(at); };
    told.finished = [&](const RestoreResult& result) {
        ProgressDialogReset();
        PrintRestoreFailure(command, result, entries[index].path);
    };
    // One folder for every profile this run replaces.
    std::shared_ptr<KeepFolder> kept;
    // A null kept means that nothing is kept; an empty folder name leaves the choice of place to
    // KeepFolder.
    if (!keep.none)
        kept = keep.folder.isEmpty() ? std::make_shared<KeepFolder>() : std::make_shared<KeepFolder>(keep.folder);
    const std::vector<RestoreResult> results = RestoreProfiles(*connection, entries, replace, told, {}, kept);
    // The order is what the user reads: how many were not tried, then the results, and last where
    // the replaced profiles are.
    PrintNotTried(command, results);
    PrintRestoreResults(results);
    PrintKept(results, kept ? kept->Path() : QString());
    return RestoreExitStatus(results);
}

// Makes the file-local PrintProblem available to other commands that read a backup.
void PrintBackupProblem(const QString& command, const BackupProblem& problem) { PrintProblem(command, problem); }
