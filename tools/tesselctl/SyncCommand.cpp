// SPDX-License-Identifier: GPL-3.0-or-later
// tesselctl sync -p HOST DIR [--prune] [--dry-run] [--keep DIR | --no-keep] [--json]:
// the printer made to hold exactly the profiles of a backup folder, changed
// only where it differs. The plan and its order live in printer/ProfileSync.h.

#include "BackupRestore.h"
#include "Command.h"
#include "JsonOutput.h"
#include "OutcomeCodes.h"
#include "PrinterSession.h"
#include "WorkflowExit.h"

#include "base/Bundle.h"
#include "printer/Progress.h"
#include "printer/workflow/ProfileSync.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <memory>

namespace {

// Makes a printer match a backup folder, in a fixed order: read the arguments, check the whole
// folder, connect, plan, carry out unless it is a dry run, report. The plan's steps are the shared
// state: carrying out leaves each step's result in them, and the exit status, the JSON and the
// printed lines are all derived from those results afterwards. Reporting must therefore come last.
// A run that ends before there is a plan still fills the same JSON fields, with an empty list of
// actions.
struct SyncArguments {
    PrinterTarget target;
    QString dir;
    QString keepDir;
    bool prune = false;
    bool dryRun = false;
    bool noKeep = false;
};

bool ParseArguments(const CommandArguments& arguments, SyncArguments& out)
{
    if (!TargetOf(arguments, out.target))
        return false;
    out.dir = arguments.positional.value(0);
    out.prune = arguments.IsSet(QStringLiteral("prune"));
    out.dryRun = arguments.IsSet(QStringLiteral("dry-run"));
    out.noKeep = arguments.IsSet(QStringLiteral("no-keep"));
    out.keepDir = arguments.Value(QStringLiteral("keep"));
    // An empty value would look the same as no --keep at all further down and silently select the
    // default folder, so the option's presence is tested apart from its value.
    if (arguments.IsSet(QStringLiteral("keep")) && out.keepDir.isEmpty()) {
        UsageError(arguments.command, Text("CtlKeepTakesFolder"));
        return false;
    }
    if (out.noKeep && !out.keepDir.isEmpty()) {
        UsageError(arguments.command, Text("CtlKeepExclusive"));
        return false;
    }
    return true;
}

// A printer's address as one folder name: no separator, no dot folder.
QString KeepFolderName(const QString& printer)
{
    QString name = printer;
    // Only ASCII letters, digits, '-' and '.' survive; everything else, colons and slashes
    // included, becomes '_'. For example "lab:1" gives "lab_1".
    for (QChar& c : name) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('-') && c != QLatin1Char('.'))
            c = QLatin1Char('_');
    }
    // An empty name would mean the parent folder itself, and ".." the one above it; they become
    // "_" and "_..".
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name.prepend(QLatin1Char('_'));
    return name;
}

QString Which(ZanType kind, uint32_t id) { return QStringLiteral("%1 %2").arg(KindWord(kind)).arg(id); }

QString Localized(const char* key) { return Bundle::Main().CopyLocalizedString(QString::fromLatin1(key)); }

// A stable word for what became of a step, for scripts: the outcome
// table's code for a failure.
QString StepCode(const SyncStep& step)
{
    if (step.result == SyncStepResult::kFailed)
        return OutcomeCode(step.outcome.what);
    return SyncResultWord(step.result);
}

// What the user is told about a failed or untried step; empty otherwise.
QString StepMessage(const SyncStep& step)
{
    if (step.result == SyncStepResult::kNotTried)
        return Text("CtlSyncNotTried");
    if (step.result != SyncStepResult::kFailed)
        return {};
    QString message = OutcomeMessageText(step.outcome);
    // An outcome may have no alert in the table. Naming the backup file then keeps the failure
    // from being reported with no text. A step need not have an entry, hence the test.
    if (message.isEmpty() && step.entry)
        message = Text("CtlChangedWhileRead").arg(PlainText(step.entry->path));
    // Empty unless a copy was really kept, so the cases below can use it to choose between
    // wordings and never point at a folder that holds nothing.
    const QString folder = step.kept.ok() ? step.kept.folder : QString();
    QString more;
    switch (step.outcome.what) {
    case WorkflowOutcome::kKeepRefused:
        more = PlainText(step.kept.Explanation()) + QLatin1Char(' ') + Localized("KeepRefusedNoKeep");
        break;
    case WorkflowOutcome::kKeepUnwritable: more = PlainText(step.kept.Explanation()); break;
    case WorkflowOutcome::kReplaceLost: {
        // By name, and where its bytes are: restore of that folder puts it back.
        const QString name =
            QStringLiteral("\"%1\" (%2)").arg(PlainText(step.storedFileName), Which(step.kind, step.id));
        more = folder.isEmpty() ? Localized("ReplaceLostUnkept").arg(name)
                                : Localized("ReplaceLostWhere").arg(name, PlainText(folder));
        break;
    }
    // The kept copy is an extra remark here, so without one the alert stands alone.
    case WorkflowOutcome::kReplaceUndone:
        if (!folder.isEmpty())
            more = Localized("ReplaceKeptNote").arg(PlainText(folder));
        break;
    default: break;
    }
    return more.isEmpty() ? message : message + QLatin1Char(' ') + more;
}

// The exit status a printer's steps come to: a step the printer did not
// take is 5, a profile it refuses 3, a printer that stopped answering 2, a
// local file or keep folder that failed 1.
int StepsExit(const SyncPlan& plan)
{
    // A plan with no failed step, an empty one included, ends as done. Steps not tried do not
    // count by themselves; the failures in the plan decide.
    int worst = kExitDone;
    for (const SyncStep& step : plan.steps) {
        if (step.result != SyncStepResult::kFailed)
            continue;
        int status = ExitStatusFor(step.outcome.what);
        // "Number used" is not among the statuses sync gives. For a sync it means that the printer
        // did not take the step, so it is reported as a refusal.
        if (status == kExitNumberUsed)
            status = kExitPrinterRefused;
        worst = GravestStatus(worst, status);
    }
    return worst;
}

QString Summary(const QString& printer, const SyncPlan& plan, bool dryRun)
{
    // Indexed by the numeric value of SyncAction, so an action with a value of 6 or more would
    // write past the end. Enlarge the array if the enumeration grows.
    int counts[6] = {};
    int done = 0;
    int failed = 0;
    int notTried = 0;
    for (const SyncStep& step : plan.steps) {
        ++counts[int(step.action)];
        // The action counts above cover the whole plan, but the result counts below cover changing
        // steps only. Otherwise kept profiles would inflate the number done.
        if (!step.Changes())
            continue;
        done += step.result == SyncStepResult::kDone;
        failed += step.result == SyncStepResult::kFailed;
        notTried += step.result == SyncStepResult::kNotTried;
    }
    const int changes = counts[int(SyncAction::kAdd)] + counts[int(SyncAction::kReplace)]
        + counts[int(SyncAction::kComment)] + counts[int(SyncAction::kDelete)];
    QStringList parts;
    if (changes == 0) {
        parts << Text("CtlSyncNothing");
    } else {
        QStringList kinds;
        // This list fixes the order of the words, whatever the order of the steps, and actions
        // that do not occur are left out.
        for (const SyncAction action :
             {SyncAction::kAdd, SyncAction::kReplace, SyncAction::kComment, SyncAction::kDelete}) {
            if (counts[int(action)])
                kinds << QStringLiteral("%1 %2").arg(SyncActionWord(action)).arg(counts[int(action)]);
        }
        const QString what = kinds.join(QStringLiteral(", "));
        // A dry run with a failed step does not get the "would change" text but the last one,
        // which gives all the figures. With 5 changes of which 3 were done, 1 failed and 1 was not
        // tried, it receives 3, 5, the list of kinds, 1 and 1.
        if (dryRun && failed == 0)
            parts << Text("CtlSyncWouldChange").arg(changes).arg(what);
        else if (failed == 0 && notTried == 0)
            parts << Text("CtlSyncChanged").arg(changes).arg(what);
        else
            parts << Text("CtlSyncPartly").arg(done).arg(changes).arg(what).arg(failed).arg(notTried);
    }
    parts << Text("CtlSyncKept").arg(counts[int(SyncAction::kKeep)]);
    if (counts[int(SyncAction::kExtra)])
        parts << Text("CtlSyncExtra").arg(counts[int(SyncAction::kExtra)]);
    // The three strings go in through one arg call, which replaces them in a single pass, so a
    // "%1" inside the printer's name or the parts is left as it is.
    return QStringLiteral("sync %1%2: %3\n")
        .arg(PlainText(printer), dryRun ? Text("CtlSyncDryRun") : QString(), parts.join(QStringLiteral(", ")));
}

QJsonObject StepJson(const SyncStep& step)
{
    QJsonObject object;
    object.insert(QStringLiteral("action"), SyncActionWord(step.action));
    object.insert(QStringLiteral("kind"), KindWord(step.kind));
    object.insert(QStringLiteral("id"), static_cast<qint64>(step.id));
    object.insert(QStringLiteral("fileName"), StringOrNull(step.fileName));
    object.insert(QStringLiteral("comment"), StringOrNull(step.comment));
    object.insert(QStringLiteral("result"), SyncResultWord(step.result));
    // null, not "", when there is nothing to say, as everywhere in the schema.
    SetOutcomeMembers(object, StepCode(step), StepMessage(step));
    // These describe the profile on the printer that the step alters or removes. An add has no
    // such profile, so the members are absent rather than null.
    if (step.Changes() && step.action != SyncAction::kAdd) {
        object.insert(QStringLiteral("storedFileName"), StringOrNull(step.storedFileName));
        object.insert(QStringLiteral("storedComment"), StringOrNull(step.storedComment));
    }
    if (step.kept.ok())
        object.insert(QStringLiteral("keptIn"), step.kept.folder);
    return object;
}

// A null plan stands for a run that gave up before planning: changed is false and actions is an
// empty array, so scripts find the same fields either way.
void SetJson(const SyncPlan* plan, bool dryRun, int status)
{
    bool changed = false;
    QJsonArray actions;
    if (plan) {
        for (const SyncStep& step : plan->steps) {
            actions.append(StepJson(step));
            // In a dry run a changing step counts as a change although nothing was done; in a real
            // run only a finished one does. A single failed replace thus gives false in a real run
            // but true in a dry one.
            changed = changed || (step.Changes() && (dryRun || step.result == SyncStepResult::kDone));
        }
    }
    SetJsonField(QStringLiteral("changed"), changed);
    SetJsonField(QStringLiteral("dryRun"), dryRun);
    SetJsonField(QStringLiteral("actions"), actions);
    // Failure is tested first, so a dry run with a failed step says "failed" and not "planned".
    SetJsonField(QStringLiteral("status"),
                 status != kExitDone ? QStringLiteral("failed")
                     : dryRun        ? QStringLiteral("planned")
                                     : QStringLiteral("done"));
}

// One line per action that is not keep and a summary on standard output
// (unless toOut is false), each failure's message on standard error.
void PrintLines(const QString& printer, const SyncPlan& plan, bool dryRun, bool toOut)
{
    // The listing is collected and printed in one piece after the loop, while failures go to
    // standard error as they are met, so they come out before it.
    QString text;
    for (const SyncStep& step : plan.steps) {
        if (step.action == SyncAction::kKeep)
            continue;
        // The file name goes in last, together with the result, because each arg call replaces the
        // lowest markers still in the text. Inserted earlier, a name containing "%3" would swallow
        // the number.
        text +=
            QStringLiteral("%1\t%2\t%3\t%4\t%5\n")
                .arg(SyncActionWord(step.action), KindWord(step.kind))
                .arg(step.id)
                .arg(PlainText(step.fileName),
                     step.action == SyncAction::kExtra ? QStringLiteral("left alone") : SyncResultWord(step.result));
        const QString message = StepMessage(step);
        // Steps not tried have a message too, but it appears only in the JSON; here their result
        // word is enough.
        if (step.result == SyncStepResult::kFailed)
            PrintError(QStringLiteral("tesselctl sync: %1 %2: %3\n")
                           .arg(SyncActionWord(step.action), Which(step.kind, step.id), message));
    }
    text += Summary(printer, plan, dryRun);
    if (toOut)
        PrintOut(text);
}

int Sync(const CommandArguments& given)
{
    SyncArguments arguments;
    if (!ParseArguments(given, arguments))
        return kExitBadArguments;
    const QString printer = QString::fromUtf8(arguments.target.info.address);
    // Set before anything can fail below, so that the JSON names the printer on every later way
    // out.
    SetJsonField(QStringLiteral("printer"), printer);
    const auto giveUp = [&](int status) {
        SetJson(nullptr, arguments.dryRun, status);
        return status;
    };

    // Everything in the folder is checked before the printer is asked.
    std::vector<BackupEntry> entries;
    if (const BackupProblem problem =
            ReadBackup(QDir(arguments.dir).absolutePath(), entries, ManifestRules::kHandWrittenAllowed)) {
        PrintBackupProblem(QStringLiteral("sync"), problem);
        // A positive entry number points at one bad entry of the folder, and the message names it.
        // Otherwise the folder as a whole could not be read as a backup.
        NoteOutcome(kExitBadArguments, QStringLiteral("bad-arguments"),
                    problem.entry > 0
                        ? Text("CtlSyncBadEntry").arg(problem.entry).arg(KindWord(problem.kind)).arg(problem.id)
                        : Text("CtlSyncNoManifest"));
        return giveUp(kExitBadArguments);
    }
    PrinterSession session(arguments.target);
    PrinterConnection* connection = session.Connection();
    if (!connection || !CheckPrinterTakesProfiles(*connection))
        return giveUp(kExitPrinterUnavailable);
    if (connection->PJLPrinterSupportICCProfile() != kPrinterOK) {
        ReportUnavailable();
        return giveUp(kExitPrinterUnavailable);
    }

    // A dry run plans in the same way and skips only the carrying out, so its listing comes from
    // the same plan a real run would start from.
    SyncPlan plan = PlanSync(*connection, entries, arguments.prune);
    ProgressDialogReset();
    if (plan.outcome != SyncPlan::kPlanned) {
        ReportUnavailable();
        return giveUp(kExitPrinterUnavailable);
    }

    if (!arguments.dryRun) {
        // Printers synced at once never share a folder: the dated default is
        // new for each, and a folder named on the command line gets one
        // folder per printer inside.
        SyncOptions options;
        // A null keep means that no copies are kept. With "--keep old" and printer "lab:1",
        // captured output leads to "old/lab_1", and a direct run uses "old" itself.
        if (arguments.noKeep)
            options.keep = nullptr;
        else if (arguments.keepDir.isEmpty())
            options.keep = std::make_shared<KeepFolder>();
        else if (ThreadOutputCaptured())
            options.keep = std::make_shared<KeepFolder>(QDir(arguments.keepDir).filePath(KeepFolderName(printer)));
        else
            options.keep = std::make_shared<KeepFolder>(arguments.keepDir);
        CarryOutSync(*connection, plan, options);
    }
    // The status takes in all failed steps, but only the first failure in plan order is noted with
    // it. The noted code and message describe that one step, while the others appear in the
    // actions and on standard error.
    const int status = StepsExit(plan);
    for (const SyncStep& step : plan.steps) {
        if (step.result == SyncStepResult::kFailed) {
            NoteOutcome(status, StepCode(step),
                        QStringLiteral("%1 %2: %3")
                            .arg(SyncActionWord(step.action), Which(step.kind, step.id), StepMessage(step)));
            break;
        }
    }
    SetJson(&plan, arguments.dryRun, status);
    // With JSON output the listing stays off standard output, where it would mix with the JSON;
    // the failure messages are still printed.
    PrintLines(printer, plan, arguments.dryRun, !JsonOutput());
    return status;
}

// The option names must match the strings ParseArguments asks for, since nothing but the spelling
// links the two. DIR is the positional argument it reads at index 0.
const CommandRegistration
    kSync({QStringLiteral("sync"),
           "CtlSyncSummary",
           PrinterUse::kMany,
           {
               {{QStringLiteral("prune")}, {}, "CtlOptPrune"},
               {{QStringLiteral("dry-run")}, {}, "CtlOptDryRun"},
               {{QStringLiteral("keep")}, QStringLiteral("DIR"), "CtlOptKeepSync", ValueHint::kFolder},
               {{QStringLiteral("no-keep")}, {}, "CtlOptNoKeepSync"},
           },
           {QStringLiteral("DIR"), "CtlArgSyncDir", ValueHint::kFolder, 1, 1},
           Sync});

} // namespace
