// tesselctl add -p HOST FILE... [--kind K] [--id N] [--comment TEXT] [--replace]
// [--json]: the window's add flow without the window, once per file, in order.
// What the edit dialog would propose is the default; what it would not allow
// is refused. Each file gets its result line (or JSON object); the exit status
// is the worst (highest) of them.

#include "Command.h"
#include "PrinterSession.h"
#include "WorkflowExit.h"

#include "base/TesselInfo.h"
#include "printer/Progress.h"
#include "printer/workflow/ProfileWorkflow.h"
#include "profile/ColorProfile.h"
#include "profile/ProfileList.h"

#include "base/Bundle.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <vector>

namespace {

constexpr char kSynopsis[] =
    "add (-p HOST | --usb ADDRESS) FILE... [--kind rgb|printer|cmyk|link] [--id N] [--comment TEXT] [--replace] [--json]";
// The edit dialog's comment field takes no more.
constexpr qsizetype kCommentLimit = 255;

struct Options {
    QStringList files;
    std::optional<ZanType> kind;
    std::optional<uint32_t> profileID;
    std::optional<QString> comment;
    bool replace = false;
    bool json = false;
};

bool ParseOptions(QStringList arguments, PrinterTarget& target, Options& options)
{
    if (!TakePrinterTarget(QStringLiteral("add"), arguments, target))
        return false;
    auto fail = [](const QString& message) {
        PrintError(
            QStringLiteral("tesselctl add: %1\nusage: tesselctl %2\n").arg(message, QString::fromLatin1(kSynopsis)));
        return false;
    };
    bool optionsEnded = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            options.files.append(argument);
        } else if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (argument == QLatin1String("--replace")) {
            options.replace = true;
        } else if (argument == QLatin1String("--json")) {
            options.json = true;
        } else if (argument == QLatin1String("--kind") && hasValue) {
            options.kind = KindFromWord(arguments[++i]);
            if (!options.kind)
                return fail(QStringLiteral("unknown kind \"%1\"").arg(PlainText(arguments[i])));
        } else if (argument == QLatin1String("--id") && hasValue) {
            uint32_t id = 0;
            if (!ParseProfileID(QStringLiteral("add"), arguments[++i], id))
                return false;
            options.profileID = id;
        } else if (argument == QLatin1String("--comment") && hasValue) {
            options.comment = arguments[++i];
            if (options.comment->size() > kCommentLimit)
                return fail(QStringLiteral("a comment holds at most %1 characters").arg(kCommentLimit));
        } else {
            return fail(QStringLiteral("unexpected argument \"%1\"").arg(PlainText(argument)));
        }
    }
    if (options.files.isEmpty())
        return fail(QStringLiteral("name the profile file"));
    // One number cannot hold several profiles.
    if (options.profileID && options.files.size() > 1)
        return fail(QStringLiteral("--id takes one file"));
    return true;
}

// The dialog's proposal: the lowest number of the kind that the listing does
// not use, or 1 when none is free (the number check then reports it).
uint32_t LowestFreeID(const ProfileList& list, ZanType kind)
{
    const ProfileList::IDFlags used = list.GetProfileIDList(kind);
    const uint32_t maximum = TesselInfo::GetProfileIDMax();
    for (uint32_t id = 1; id < used.size(); ++id) {
        if (!used[id])
            return id <= maximum ? id : 1;
    }
    return 1;
}

// What one file came to, for its result line.
struct FileResult {
    int status = kExitDone;
    ZanType kind = kZanTypeNone;
    uint32_t profileID = 0;
    WorkflowOutcome outcome = WorkflowOutcome::kDone;
};

class Adder {
public:
    Adder(const Options& options, PrinterSession& session)
        : mOptions(options), mConnection(*session.Connection()), mWorkflow(*session.Connection())
    {
    }

    // The printer's side, asked once for all the files; false with the
    // status it ends with.
    bool CheckPrinter(int& status)
    {
        if (!CheckPrinterTakesProfiles(mConnection)) {
            status = kExitPrinterUnavailable;
            return false;
        }
        if (mConnection.PJLPrinterSupportICCProfile() != kPrinterOK) {
            status = ReportOutcome(WorkflowOutcome::kPrinterUnavailable);
            return false;
        }
        return true;
    }

    FileResult AddFile(const QString& path)
    {
        FileResult result;
        auto fail = [&result](int status) {
            result.status = status;
            return result;
        };
        auto Finish = [&](FileResult& result, WorkflowOutcome outcome) {
            result.outcome = outcome;
            // With several files, the alert says which one it is about.
            if (outcome != WorkflowOutcome::kDone && mOptions.files.size() > 1 && ExitFor(outcome).titleKey)
                PrintError(QStringLiteral("tesselctl add: \"%1\":\n").arg(PlainText(path)));
            result.status = ReportOutcome(outcome);
            return result;
        };
        const QFileInfo file(path);
        const QString cannotRead = QStringLiteral("tesselctl add: cannot read \"%1\"\n").arg(PlainText(path));
        if (!file.isFile() || !file.isReadable()) {
            PrintError(cannotRead);
            return fail(kExitBadArguments);
        }
        ColorProfile profile(file.absoluteFilePath());
        if (const WorkflowOutcome check = ProfileWorkflow::CheckProfile(profile); check != WorkflowOutcome::kDone)
            return Finish(result, check);
        // A profile with no kind of its own goes in as a CMYK simulation.
        const ZanType derived = IsKnownZanType(profile.GetZanType()) ? profile.GetZanType() : kZanTypeCMYKSim;
        const std::vector<ZanType> offered = ProfileWorkflow::OfferedKinds(derived);
        const ZanType kind = mOptions.kind.value_or(derived);
        if (std::find(offered.begin(), offered.end(), kind) == offered.end()) {
            QStringList words;
            for (ZanType k : offered)
                words.append(KindWord(k));
            PrintError(QStringLiteral("tesselctl add: \"%1\" cannot be stored as %2 (it can as %3)\n")
                           .arg(PlainText(path), KindWord(kind), words.join(QStringLiteral(" or "))));
            return fail(kExitBadArguments);
        }
        result.kind = kind;
        const ProfileData bytes = profile.GetProfileData();
        if (bytes.isNull()) {
            PrintError(cannotRead);
            return fail(kExitBadArguments);
        }
        if (const WorkflowOutcome check = mWorkflow.CheckVersion(profile); check != WorkflowOutcome::kDone)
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
            profileID = LowestFreeID(*list, kind);
        }
        result.profileID = profileID;
        profile.SetZanType(kind);
        profile.SetProfileID(profileID);
        profile.SetComments(mOptions.comment.value_or(profile.GetDescription().left(kCommentLimit)));
        const WorkflowOutcome outcome =
            mWorkflow.Add(profile, bytes, [this](ZanType, uint32_t) { return mOptions.replace; });
        if (outcome == WorkflowOutcome::kFileUnreadable) {
            PrintError(cannotRead);
            return fail(kExitBadArguments);
        }
        return Finish(result, outcome);
    }

private:
    const Options& mOptions;
    PrinterConnection& mConnection;
    ProfileWorkflow mWorkflow;
};

void PrintResult(const Options& options, const QString& path, const FileResult& result)
{
    if (options.json) {
        QJsonObject object {{QStringLiteral("file"), path}, {QStringLiteral("status"), result.status}};
        if (result.kind != kZanTypeNone)
            object.insert(QStringLiteral("kind"), KindWord(result.kind));
        if (result.profileID)
            object.insert(QStringLiteral("id"), int(result.profileID));
        object.insert(QStringLiteral("added"), result.status == kExitDone);
        if (result.status != kExitDone && result.outcome != WorkflowOutcome::kDone) {
            const WorkflowExit exit = ExitFor(result.outcome);
            if (exit.titleKey)
                object.insert(QStringLiteral("error"),
                              Bundle::Main().CopyLocalizedString(QString::fromLatin1(exit.titleKey)));
        }
        PrintOut(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) + QLatin1Char('\n'));
        return;
    }
    if (result.status != kExitDone)
        return; // its message went to standard error
    if (options.files.size() == 1)
        PrintOut(QStringLiteral("%1 %2\n").arg(KindWord(result.kind)).arg(result.profileID));
    else
        PrintOut(QStringLiteral("%1 %2 %3\n").arg(KindWord(result.kind)).arg(result.profileID).arg(PlainText(path)));
}

int Add(const QStringList& arguments)
{
    PrinterTarget target;
    Options options;
    if (!ParseOptions(arguments, target, options))
        return kExitBadArguments;

    PrinterSession session(target);
    if (!session.Connection())
        return kExitPrinterUnavailable;
    Adder adder(options, session);
    int status = kExitDone;
    if (!adder.CheckPrinter(status))
        return status;
    for (const QString& path : options.files) {
        const FileResult result = adder.AddFile(path);
        PrintResult(options, path, result);
        status = std::max(status, result.status);
    }
    return status;
}

const CommandRegistration kAdd("add", kSynopsis, Add);

} // namespace
