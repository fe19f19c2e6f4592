// tesselctl add -p HOST FILE [--kind K] [--id N] [--comment TEXT] [--replace]:
// the window's add flow without the window. What the edit dialog would
// propose is the default; what it would not allow is refused.

#include "Command.h"
#include "PrinterOptions.h"

#include "base/TesselInfo.h"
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

// The kinds the edit dialog offers for a profile of that derived kind.
std::vector<ZanType> OfferedKinds(ZanType derived)
{
    switch (derived) {
    case kZanTypeRGB: return {kZanTypeRGB};
    case kZanTypeCMYKLink: return {kZanTypeCMYKLink};
    default: return {kZanTypePrinter, kZanTypeCMYKSim};
    }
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
    if (!file.isFile() || !file.isReadable()) {
        PrintError(QStringLiteral("tesselctl add: cannot read \"%1\"\n").arg(PlainText(options.file)));
        return kExitBadArguments;
    }
    ColorProfile profile(file.absoluteFilePath());
    if (!profile.IsValidProfile()) {
        PrintAlert("ProfileError", "ProfileErrorDesc");
        return kExitNotAcceptable;
    }
    // A profile with no kind of its own goes in as a CMYK simulation.
    const ZanType derived = IsKnownZanType(profile.GetZanType()) ? profile.GetZanType() : kZanTypeCMYKSim;
    const std::vector<ZanType> offered = OfferedKinds(derived);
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
        PrintError(QStringLiteral("tesselctl add: cannot read \"%1\"\n").arg(PlainText(options.file)));
        return kExitBadArguments;
    }
    const QString comment = options.comment.value_or(profile.GetDescription().left(kCommentLimit));

    TerminalProgress progress;
    auto connection = ConnectPrinter(target);
    if (!connection)
        return kExitPrinterUnavailable;
    // From here every return goes through Disconnect.
    const int status = [&]() -> int {
        if (!CheckPrinterTakesProfiles(*connection))
            return kExitPrinterUnavailable;
        if (connection->PJLPrinterSupportICCProfile() != kPrinterOK) {
            PrintAlert("PrinterUnavailable", "PrinterUnavailableDesc");
            return kExitPrinterUnavailable;
        }
        if (!profile.IsValidVersion(connection->GetSupportProfileVersionMin(),
                                    connection->GetSupportProfileVersionMax())) {
            PrintAlert("ProfileError", "ProfileVersionDesc");
            return kExitNotAcceptable;
        }
        uint32_t profileID = 0;
        if (options.profileID) {
            profileID = *options.profileID;
        } else {
            const std::shared_ptr<ProfileList> list = connection->GetProfileList();
            if (!list) {
                PrintAlert("PrinterUnavailable", "PrinterUnavailableDesc");
                return kExitPrinterUnavailable;
            }
            profileID = LowestFreeID(*list, kind);
        }
        profile.SetZanType(kind);
        profile.SetProfileID(profileID);
        profile.SetComments(comment);

        if (!connection->PrinterAvailable()) {
            PrintAlert("PrinterUnavailable", "PrinterUnavailableDesc");
            return kExitPrinterUnavailable;
        }
        switch (connection->IsProfileIDUsed(kind, static_cast<int32_t>(profileID))) {
        case ProfileIDUse::kUnknown:
            PrintAlert("PrinterUnavailable", "PrinterUnavailableDesc");
            return kExitPrinterUnavailable;
        case ProfileIDUse::kUsed:
            if (!options.replace) {
                PrintAlert("ProfileIDCollisionError", "ProfileIDCollisionDesc");
                return kExitNumberUsed;
            }
            if (connection->DeleteProfile(kind, static_cast<int32_t>(profileID)) != kPrinterOK) {
                PrintAlert("DeleteFailedError", "DeleteFailedDesc");
                return kExitPrinterRefused;
            }
            break;
        case ProfileIDUse::kFree:
            break;
        }
        const UploadResult upload =
            connection->UploadProfile(profile.GetName(), bytes, profile.GetInfoName(), profile.CopyInfoDownloadString());
        if (!upload.ok()) {
            PrintAlert("UploadFailedError", "UploadFailedDesc");
            return kExitPrinterRefused;
        }
        return kExitDone;
    }();
    connection->Disconnect();
    if (status != kExitDone)
        return status;

    // The uploads are never answered: only the catalogue tells whether the
    // printer kept the profile. A fresh link, as a printer may have ended the
    // one that carried the upload.
    const std::shared_ptr<ProfileList> list = ReadCatalogueAfresh(*connection);
    if (!list)
        return kExitPrinterUnavailable;
    if (!ListHolds(*list, kind, profile.GetProfileID())) {
        PrintAlert("UploadFailedError", "UploadFailedDesc");
        return kExitPrinterRefused;
    }
    PrintOut(QStringLiteral("%1 %2\n").arg(KindWord(kind)).arg(profile.GetProfileID()));
    return kExitDone;
}

const CommandRegistration kAdd("add", kSynopsis, Add);

} // namespace
