// SPDX-License-Identifier: GPL-3.0-or-later
// tesselctl add -p HOST FILE... [--kind K] [--id N] [--comment TEXT] [--replace
// [--keep DIR | --no-keep]] [--json]: the window's add flow without the
// window, once per file, in order. A replaced profile is kept first.
// What the edit dialog would propose is the default; what it would not allow
// is refused. Each file gets its result line (or entry of "results"); the exit
// status is the gravest of them.

#include "Command.h"
#include "JsonOutput.h"
#include "OutcomeCodes.h"
#include "PrinterSession.h"
#include "WorkflowExit.h"

#include "base/TesselInfo.h"
#include "printer/Progress.h"
#include "printer/workflow/KeepFolder.h"
#include "printer/workflow/ProfileWorkflow.h"
#include "profile/ColorProfile.h"
#include "profile/ProfileList.h"
#include "profile/ProfileRules.h"

#include "base/Bundle.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <vector>

namespace {

struct Options {
    QStringList files;
    std::optional<ZanType> kind;
    std::optional<uint32_t> profileID;
    std::optional<QString> comment;
    bool replace = false;
    QString keepDir; // empty: the default keep folder
    bool noKeep = false;
};

bool ParseOptions(const CommandArguments& arguments, PrinterTarget& target, Options& options)
{
    const QString add = QStringLiteral("add");
    if (!TargetOf(arguments, target))
        return false;
    options.files = arguments.positional;
    options.replace = arguments.IsSet(QStringLiteral("replace"));
    options.noKeep = arguments.IsSet(QStringLiteral("no-keep"));
    options.keepDir = arguments.Value(QStringLiteral("keep"));
    if (arguments.IsSet(QStringLiteral("keep")) && options.keepDir.isEmpty()) {
        UsageError(add, Text("CtlKeepTakesFolder"));
        return false;
    }
    if (arguments.IsSet(QStringLiteral("kind"))) {
        ZanType kind = kZanTypeNone;
        if (!ParseKind(add, arguments.Value(QStringLiteral("kind")), kind))
            return false;
        options.kind = kind;
    }
    if (arguments.IsSet(QStringLiteral("id"))) {
        uint32_t id = 0;
        if (!ParseProfileID(add, arguments.Value(QStringLiteral("id")), id))
            return false;
        options.profileID = id;
    }
    if (arguments.IsSet(QStringLiteral("comment"))) {
        options.comment = arguments.Value(QStringLiteral("comment"));
        if (options.comment->size() > kCommentLimit) {
            UsageError(add, Text("CtlCommentTooLong").arg(kCommentLimit));
            return false;
        }
    }
    if (options.files.isEmpty()) {
        UsageError(add, Text("CtlNameProfileFile"));
        return false;
    }
    if (options.noKeep && !options.keepDir.isEmpty()) {
        UsageError(add, Text("CtlKeepExclusive"));
        return false;
    }
    // One number cannot hold several profiles.
    if (options.profileID && options.files.size() > 1) {
        UsageError(add, Text("CtlIdTakesOneFile"));
        return false;
    }
    return true;
}

// What one file came to, for its result line.
struct FileResult {
    int status = kExitDone;
    ZanType kind = kZanTypeNone;
    uint32_t profileID = 0;
    QString code = QStringLiteral("done");
    QString message; // translated; empty when done
    QString keptIn; // the keep folder holding the profile it replaced
    bool oldProfileLost = false; // replaced, not put back
};

// "rgb 5 (Office.icc)": the stored profile a message is about.
QString StoredName(ZanType kind, uint32_t id, const QString& fileName)
{
    const QString which = QStringLiteral("%1 %2").arg(KindWord(kind)).arg(id);
    return fileName.isEmpty() ? which : QStringLiteral("%1 (%2)").arg(which, PlainText(fileName));
}

class Adder {
public:
    Adder(const Options& options, PrinterSession& session)
        : mOptions(options), mConnection(*session.Connection()), mWorkflow(*session.Connection())
    {
        if (options.noKeep)
            mWorkflow.SetKeepFolder(nullptr);
        else if (!options.keepDir.isEmpty())
            mWorkflow.SetKeepFolder(std::make_shared<KeepFolder>(options.keepDir));
    }

    // The printer's side, asked once for all the files; false with the
    // status it ends with.
    bool CheckPrinter(int& status)
    {
        if (!CheckPrinterTakesProfiles(mConnection, kAskVersions)) {
            status = kExitPrinterUnavailable;
            return false;
        }
        return true;
    }

    FileResult AddFile(const QString& path)
    {
        FileResult result;
        auto fail = [&result](int status, const QString& code, const QString& message) {
            PrintError(QStringLiteral("tesselctl add: %1\n").arg(message));
            result.status = status;
            result.code = code;
            result.message = message;
            return result;
        };
        auto Finish = [&](FileResult& result, const WorkflowResult& outcome) {
            result.message = OutcomeMessageText(outcome);
            // With several files, the alert says which one it is about.
            if (!outcome.done() && mOptions.files.size() > 1 && !result.message.isEmpty())
                PrintError(QStringLiteral("tesselctl add: \"%1\":\n").arg(PlainText(path)));
            result.status = ReportOutcome(outcome);
            result.code = OutcomeCode(outcome.what);
            return result;
        };
        const QFileInfo file(path);
        // Made only when needed: the first message read loads the whole
        // string table.
        const auto cannotRead = [&path] { return Text("CtlCannotRead").arg(PlainText(path)); };
        const QString unreadable = QStringLiteral("file-unreadable");
        if (!file.isFile() || !file.isReadable())
            return fail(kExitBadArguments, unreadable, cannotRead());
        ColorProfile profile(file.absoluteFilePath());
        if (const WorkflowResult check = ProfileWorkflow::CheckProfile(profile); !check.done())
            return Finish(result, check);
        // What the edit dialog would propose, and allow.
        const ProfileProposal proposal = ProfileWorkflow::Propose(profile, nullptr, mOptions.kind);
        const ZanType kind = proposal.kind;
        if (std::find(proposal.kinds.begin(), proposal.kinds.end(), kind) == proposal.kinds.end()) {
            QStringList words;
            for (ZanType k : proposal.kinds)
                words.append(KindWord(k));
            return fail(kExitBadArguments, QStringLiteral("kind-not-offered"),
                        Text("CtlKindNotOffered").arg(PlainText(path), KindWord(kind), words.join(Text("CtlOr"))));
        }
        result.kind = kind;
        const ProfileData bytes = profile.GetProfileData();
        if (bytes.isNull())
            return fail(kExitBadArguments, unreadable, cannotRead());
        if (const WorkflowResult check = mWorkflow.CheckVersion(profile); !check.done())
            return Finish(result, check);
        uint32_t profileID = 0;
        if (mOptions.profileID) {
            profileID = *mOptions.profileID;
        } else {
            // The catalogue as the last add left it: each file takes the
            // next number free after the ones before it.
            const std::shared_ptr<ProfileList> list = mConnection.GetProfileList();
            if (!list)
                return Finish(result, WorkflowOutcome::kPrinterUnavailable);
            profileID = ProfileWorkflow::Propose(profile, list.get(), kind).profileID;
        }
        result.profileID = profileID;
        profile.SetZanType(kind);
        profile.SetProfileID(profileID);
        profile.SetComments(mOptions.comment.value_or(proposal.comment));
        const WorkflowResult outcome =
            mWorkflow.Add(profile, bytes, [this](ZanType, uint32_t) { return mOptions.replace; });
        if (outcome == WorkflowOutcome::kFileUnreadable)
            return fail(kExitBadArguments, unreadable, cannotRead());
        Finish(result, outcome);
        ReportKept(result, outcome.what);
        return result;
    }

private:
    // What became of the profile a replace was to remove, after the alert.
    void ReportKept(FileResult& result, WorkflowOutcome outcome) const
    {
        const KeptProfile* kept = mWorkflow.LastKept();
        const Bundle& bundle = Bundle::Main();
        const auto text = [&](const char* key) { return bundle.CopyLocalizedString(QString::fromLatin1(key)); };
        const QString folder = kept && kept->ok() ? kept->folder : QString();
        QString line;
        switch (outcome) {
        case WorkflowOutcome::kKeepRefused:
            line = (kept ? PlainText(kept->Explanation()) + QLatin1Char('\n') : QString()) + text("KeepRefusedNoKeep");
            break;
        case WorkflowOutcome::kKeepUnwritable:
            if (kept)
                line = PlainText(kept->Explanation());
            break;
        case WorkflowOutcome::kReplaceLost: {
            result.oldProfileLost = true;
            const QString name = kept ? StoredName(kept->kind, kept->id, kept->fileName)
                                      : StoredName(result.kind, result.profileID, QString());
            line = folder.isEmpty() ? text("ReplaceLostUnkept").arg(name)
                                    : text("ReplaceLostWhere").arg(name, PlainText(folder));
            break;
        }
        default:
            // Replaced, put back, or gone with a printer that stopped
            // answering: wherever the old profile is now, its copy is here.
            if (!folder.isEmpty())
                line = text("ReplaceKeptNote").arg(PlainText(folder));
            break;
        }
        result.keptIn = folder;
        if (!line.isEmpty()) {
            PrintError(line + QLatin1Char('\n'));
            if (outcome != WorkflowOutcome::kDone)
                result.message += QLatin1Char('\n') + line;
        }
    }

    // Kept by reference, as is the connection, so the options and the session must outlive this
    // object; in Add they are locals declared before it.
    const Options& mOptions;
    PrinterConnection& mConnection;
    ProfileWorkflow mWorkflow;
};

// A line per file added, tab-separated as list prints them; a file that
// failed has its message on standard error instead.
void PrintResult(const QString& path, const FileResult& result, QJsonArray& results)
{
    if (JsonOutput()) {
        QJsonObject object {{QStringLiteral("file"), path}, {QStringLiteral("status"), result.status}};
        if (result.kind != kZanTypeNone)
            object.insert(QStringLiteral("kind"), KindWord(result.kind));
        if (result.profileID)
            object.insert(QStringLiteral("id"), qint64(result.profileID));
        object.insert(QStringLiteral("added"), result.status == kExitDone);
        if (!result.keptIn.isEmpty())
            object.insert(QStringLiteral("keptIn"), result.keptIn);
        if (result.oldProfileLost)
            object.insert(QStringLiteral("oldProfileLost"), true);
        SetOutcomeMembers(object, result.code, result.message);
        results.append(object);
        return;
    }
    if (result.status == kExitDone)
        PrintOut(QStringLiteral("%1\t%2\t%3\n").arg(KindWord(result.kind)).arg(result.profileID).arg(PlainText(path)));
}

int Add(const CommandArguments& arguments)
{
    PrinterTarget target;
    Options options;
    if (!ParseOptions(arguments, target, options))
        return kExitBadArguments;

    QJsonArray results;
    // Even a run that never reached a file has its (empty) list.
    SetJsonField(QStringLiteral("results"), results);
    PrinterSession session(target);
    if (!session.Connection())
        return kExitPrinterUnavailable;
    Adder adder(options, session);
    int status = kExitDone;
    if (!adder.CheckPrinter(status))
        return status;
    for (const QString& path : options.files) {
        const FileResult result = adder.AddFile(path);
        PrintResult(path, result, results);
        if (result.status != kExitDone)
            NoteOutcome(result.status, result.code, result.message);
        status = GravestStatus(status, result.status);
    }
    SetJsonField(QStringLiteral("results"), results);
    return status;
}

const CommandRegistration
    kAdd({QStringLiteral("add"),
          "CtlAddSummary",
          PrinterUse::kMany,
          {
              {{QStringLiteral("kind")}, QStringLiteral("KIND"), "CtlOptKindAdd", ValueHint::kKind},
              {{QStringLiteral("id")}, QStringLiteral("N"), "CtlOptIdAdd", ValueHint::kNumber},
              {{QStringLiteral("comment")}, QStringLiteral("TEXT"), "CtlOptCommentAdd", ValueHint::kText},
              {{QStringLiteral("replace")}, {}, "CtlOptReplaceAdd"},
              {{QStringLiteral("keep")}, QStringLiteral("DIR"), "CtlOptKeep", ValueHint::kFolder},
              {{QStringLiteral("no-keep")}, {}, "CtlOptNoKeep"},
          },
          {QStringLiteral("FILE..."), "CtlArgFiles", ValueHint::kFile, 1, -1},
          Add});

} // namespace
