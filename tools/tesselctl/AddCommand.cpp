// tesselctl add -p HOST FILE [--kind K] [--id N] [--comment TEXT] [--replace]:
// the window's add flow without the window. What the edit dialog would
// propose is the default; what it would not allow is refused.

#include "Command.h"
#include "PrinterOptions.h"
#include "WorkflowExit.h"

#include "base/TesselInfo.h"
#include "printer/ProfileWorkflow.h"
#include "printer/Progress.h"
#include "profile/ColorProfile.h"
#include "profile/ProfileList.h"

#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace {

constexpr char kSynopsis[] = "add (-p HOST | --usb ADDRESS) FILE [--kind rgb|printer|cmyk|link] [--id N] [--comment TEXT] [--replace]";
// The edit dialog's comment field takes no more.
constexpr qsizetype kCommentLimit = 255;

struct Options {
    QString file;
    std::optional<ZanType> kind;
    std::optional<uint32_t> profileID;
    std::optional<QString> comment;
    bool replace = false;
};

bool ParseOptions(QStringList arguments, PrinterTarget& target, Options& options)
{
    if (!TakePrinterTarget(QStringLiteral("add"), arguments, target))
        return false;
    auto fail = [](const QString& message) {
        PrintError(QStringLiteral("tesselctl add: %1\nusage: tesselctl %2\n").arg(message, QString::fromLatin1(kSynopsis)));
        return false;
    };
    bool optionsEnded = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            if (!options.file.isEmpty())
                return fail(QStringLiteral("one file at a time"));
            options.file = argument;
        } else if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (argument == QLatin1String("--replace")) {
            options.replace = true;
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
    if (options.file.isEmpty())
        return fail(QStringLiteral("name the profile file"));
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

int Add(const QStringList& arguments)
{
    PrinterTarget target;
    Options options;
    if (!ParseOptions(arguments, target, options))
        return kExitBadArguments;

    const QFileInfo file(options.file);
    const QString cannotRead = QStringLiteral("tesselctl add: cannot read \"%1\"\n").arg(PlainText(options.file));
    if (!file.isFile() || !file.isReadable()) {
        PrintError(cannotRead);
        return kExitBadArguments;
    }
    ColorProfile profile(file.absoluteFilePath());
    if (const WorkflowOutcome check = ProfileWorkflow::CheckProfile(profile); check != WorkflowOutcome::kDone)
        return ReportOutcome(check);
    // A profile with no kind of its own goes in as a CMYK simulation.
    const ZanType derived = IsKnownZanType(profile.GetZanType()) ? profile.GetZanType() : kZanTypeCMYKSim;
    const std::vector<ZanType> offered = ProfileWorkflow::OfferedKinds(derived);
    const ZanType kind = options.kind.value_or(derived);
    if (std::find(offered.begin(), offered.end(), kind) == offered.end()) {
        QStringList words;
        for (ZanType k : offered)
            words.append(KindWord(k));
        PrintError(QStringLiteral("tesselctl add: this profile cannot be stored as %1 (it can as %2)\n")
                       .arg(KindWord(kind), words.join(QStringLiteral(" or "))));
        return kExitBadArguments;
    }
    const QByteArray bytes = profile.GetProfileBytes();
    if (bytes.isNull()) {
        PrintError(cannotRead);
        return kExitBadArguments;
    }
    const QString comment = options.comment.value_or(profile.GetDescription().left(kCommentLimit));

    TerminalProgress progress;
    auto connection = ConnectPrinter(target);
    if (!connection)
        return kExitPrinterUnavailable;
    // The catalogue is read again on a link of its own, as a printer may have
    // ended the one that carried the upload: the reader lets ours go first.
    bool linkOpen = true;
    ProfileWorkflow workflow(*connection, [&linkOpen](PrinterConnection& printer) {
        if (linkOpen)
            printer.Disconnect();
        linkOpen = false;
        printer.Refresh();
        return printer.GetProfileList();
    });
    bool reported = false; // the printer check has printed why
    const WorkflowOutcome outcome = [&]() -> WorkflowOutcome {
        if (!CheckPrinterTakesProfiles(*connection)) {
            reported = true;
            return WorkflowOutcome::kPrinterUnavailable;
        }
        if (connection->PJLPrinterSupportICCProfile() != kPrinterOK)
            return WorkflowOutcome::kPrinterUnavailable;
        if (const WorkflowOutcome check = workflow.CheckVersion(profile); check != WorkflowOutcome::kDone)
            return check;
        uint32_t profileID = 0;
        if (options.profileID) {
            profileID = *options.profileID;
        } else {
            const std::shared_ptr<ProfileList> list = connection->GetProfileList();
            if (!list)
                return WorkflowOutcome::kPrinterUnavailable;
            profileID = LowestFreeID(*list, kind);
        }
        profile.SetZanType(kind);
        profile.SetProfileID(profileID);
        profile.SetComments(comment);
        return workflow.Add(profile, bytes, [&](ZanType, uint32_t) { return options.replace; });
    }();
    if (linkOpen)
        connection->Disconnect();
    if (reported)
        return kExitPrinterUnavailable;
    if (outcome == WorkflowOutcome::kFileUnreadable) {
        PrintError(cannotRead);
        return kExitBadArguments;
    }
    if (outcome != WorkflowOutcome::kDone)
        return ReportOutcome(outcome);
    PrintOut(QStringLiteral("%1 %2\n").arg(KindWord(kind)).arg(profile.GetProfileID()));
    return kExitDone;
}

const CommandRegistration kAdd("add", kSynopsis, Add);

} // namespace
