// tesselctl restore -p HOST DIR [--replace]: every profile of a backup made by
// tesselctl backup, uploaded under its kind, number and comment.

#include "BackupRestore.h"
#include "Command.h"
#include "JsonOutput.h"
#include "WorkflowExit.h"

#include "base/TesselInfo.h"
#include "printer/Progress.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace {

constexpr char kSynopsis[] = "restore (-p HOST | --usb ADDRESS) DIR [--replace]";

QString Which(ZanType kind, uint32_t id) { return QStringLiteral("%1 %2").arg(KindWord(kind)).arg(id); }

// Says what is wrong with the backup, as it was found.
void PrintProblem(const QString& command, const BackupProblem& problem)
{
    const QString which = Which(problem.kind, problem.id);
    const QString where = QStringLiteral("manifest entry %1").arg(problem.entry);
    QString message;
    switch (problem.what) {
    case BackupProblem::kNone: return;
    case BackupProblem::kManifestUnreadable:
        message = QStringLiteral("cannot read \"%1\"").arg(PlainText(problem.path));
        break;
    case BackupProblem::kNotAManifest:
        message = QStringLiteral("\"%1\" is not a backup manifest").arg(PlainText(problem.path));
        break;
    case BackupProblem::kMalformedEntry: message = QStringLiteral("%1 is incomplete or malformed").arg(where); break;
    case BackupProblem::kNumberOutOfRange:
        message = QStringLiteral("%1: the profile number must be 1 to %2, not %3")
                      .arg(where)
                      .arg(TesselInfo::GetProfileIDMax())
                      .arg(problem.number);
        break;
    case BackupProblem::kListedTwice: message = QStringLiteral("%1: %2 is listed twice").arg(where, which); break;
    case BackupProblem::kCommentTooLong:
        message = QStringLiteral("%1: a comment holds at most %2 characters").arg(which).arg(kBackupCommentLimit);
        break;
    case BackupProblem::kFileOutside:
        message = QStringLiteral("%1: the file \"%2\" is not a file inside the backup folder")
                      .arg(which, PlainText(problem.file));
        break;
    case BackupProblem::kFileUnreadable:
        message = QStringLiteral("%1: cannot read \"%2\"").arg(which, PlainText(problem.path));
        break;
    case BackupProblem::kFileChanged:
        message = QStringLiteral("%1: \"%2\" is not the file that was backed up (its size or checksum differs)")
                      .arg(which, PlainText(problem.path));
        break;
    case BackupProblem::kProfileNotUsable:
        PrintError(QStringLiteral("tesselctl %1: %2: ").arg(command, which));
        PrintAlert("ProfileError", "ProfileErrorDesc");
        return;
    case BackupProblem::kKindNotOffered:
        message = QStringLiteral("%1: this profile cannot be stored as %2").arg(which, KindWord(problem.kind));
        break;
    }
    if (!problem.reason.isEmpty()
        && (problem.what == BackupProblem::kManifestUnreadable || problem.what == BackupProblem::kFileUnreadable))
        message += QStringLiteral(": ") + PlainText(problem.reason);
    PrintError(QStringLiteral("tesselctl %1: %2\n").arg(command, message));
}

int Restore(const QStringList& given)
{
    QStringList arguments = given;
    PrinterTarget target;
    if (!TakePrinterTarget(QStringLiteral("restore"), arguments, target))
        return kExitBadArguments;
    bool replace = false;
    QString dir;
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--replace")) {
            replace = true;
        } else if (dir.isEmpty() && (!argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-"))) {
            dir = argument;
        } else {
            PrintError(QStringLiteral("tesselctl restore: unexpected argument \"%1\"\nusage: tesselctl %2\n")
                           .arg(PlainText(argument), QString::fromLatin1(kSynopsis)));
            return kExitBadArguments;
        }
    }
    if (dir.isEmpty()) {
        PrintError(QStringLiteral("tesselctl restore: name the backup folder\nusage: tesselctl %1\n")
                       .arg(QString::fromLatin1(kSynopsis)));
        return kExitBadArguments;
    }
    return RestoreBackup(QStringLiteral("restore"), target, dir, replace);
}

const CommandRegistration kRestore("restore", kSynopsis, Restore);

} // namespace

int RestoreBackup(const QString& command, const PrinterTarget& target, const QString& dir, bool replace)
{
    std::vector<BackupEntry> entries;
    if (const BackupProblem problem = ReadBackup(QDir(dir).absolutePath(), entries)) {
        PrintProblem(command, problem);
        return kExitBadArguments;
    }

    TerminalProgress progress;
    auto connection = ConnectPrinter(target);
    if (!connection)
        return kExitPrinterUnavailable;
    const bool usable = CheckPrinterTakesProfiles(*connection);
    const int32_t versions = usable ? connection->PJLPrinterSupportICCProfile() : kPrinterOK;
    connection->Disconnect();
    ProgressDialogReset();
    if (!usable)
        return kExitPrinterUnavailable;
    if (versions != kPrinterOK) {
        ReportUnavailable();
        return kExitPrinterUnavailable;
    }

    int worst = kExitDone;
    QString text;
    QJsonArray results;
    RestoreProgress told;
    told.finished = [&](const RestoreResult& result) {
        ProgressDialogReset();
        const BackupEntry& entry = *result.entry;
        const auto report = [&](const char* what) {
            text += QStringLiteral("%1\t%2\t%3\n").arg(KindWord(entry.kind)).arg(entry.id).arg(QLatin1String(what));
            QJsonObject object {{QStringLiteral("kind"), KindWord(entry.kind)},
                                {QStringLiteral("id"), qint64(entry.id)},
                                {QStringLiteral("result"), QLatin1String(what)}};
            const WorkflowExit exit = ExitFor(result.outcome);
            SetOutcomeMembers(object, OutcomeCode(result.outcome),
                              exit.titleKey ? AlertMessage(exit.titleKey, exit.descriptionKey) : QString());
            results.append(object);
        };
        if (result.outcome == WorkflowOutcome::kDone) {
            report(result.replaced ? "replaced" : "restored");
            return;
        }
        const WorkflowExit exit = ExitFor(result.outcome);
        worst = GravestStatus(worst, exit.status);
        NoteOutcome(exit.status, OutcomeCode(result.outcome),
                    exit.titleKey ? AlertMessage(exit.titleKey, exit.descriptionKey) : QString());
        if (result.outcome == WorkflowOutcome::kNumberUsed) {
            PrintError(QStringLiteral("tesselctl %1: %2 skipped: the printer already stores a profile under that "
                                      "number (--replace replaces it)\n")
                           .arg(command, Which(entry.kind, entry.id)));
            report("skipped");
            return;
        }
        PrintError(QStringLiteral("tesselctl %1: %2:\n").arg(command, Which(entry.kind, entry.id)));
        if (exit.titleKey)
            PrintAlert(exit.titleKey, exit.descriptionKey);
        else
            PrintError(QStringLiteral("\"%1\" changed while it was read\n").arg(PlainText(entry.path)));
        report("failed");
    };
    RestoreProfiles(*connection, entries, replace, told);
    SetJsonField(QStringLiteral("results"), results);
    if (!JsonOutput())
        PrintOut(text);
    return worst;
}
