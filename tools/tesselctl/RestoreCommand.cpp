// tesselctl restore -p HOST DIR [--replace]: every profile of a backup made by
// tesselctl backup, uploaded under its kind, number and comment.

#include "BackupRestore.h"
#include "Command.h"
#include "WorkflowExit.h"

#include "base/TesselInfo.h"
#include "printer/ProfileWorkflow.h"
#include "printer/Progress.h"
#include "profile/ColorProfile.h"
#include "profile/ProfileList.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace {

constexpr char kSynopsis[] = "restore (-p HOST | --usb ADDRESS) DIR [--replace]";
// The edit dialog's comment field takes no more; add refuses longer ones too.
constexpr qsizetype kCommentLimit = 255;

// One profile of the manifest, checked against its file.
struct BackupEntry {
    ZanType kind = kZanTypeNone;
    uint32_t id = 0;
    QString fileName;
    QString comment;
    QString path; // the file's absolute path, inside the folder
    QByteArray bytes; // its bytes, as the manifest's size and checksum say
    std::unique_ptr<ColorProfile> profile;
};

QString Which(const BackupEntry& entry) { return QStringLiteral("%1 %2").arg(KindWord(entry.kind)).arg(entry.id); }

// The kinds the edit dialog offers for a profile of that derived kind, as add
// checks them.
bool KindOffered(ZanType derived, ZanType kind)
{
    switch (derived) {
    case kZanTypeRGB: return kind == kZanTypeRGB;
    case kZanTypeCMYKLink: return kind == kZanTypeCMYKLink;
    default: return kind == kZanTypePrinter || kind == kZanTypeCMYKSim;
    }
}

std::optional<uint64_t> WholeNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number < 0 || number > 4294967295.0 || std::floor(number) != number)
        return std::nullopt;
    return uint64_t(number);
}

bool IsLowerHexDigest(const QString& text)
{
    if (text.size() != 64)
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
    });
}

// The path of a manifest's "file" inside folder, or empty when it would
// lead out of it: a manifest is outside input and must not make us upload
// an arbitrary file of this machine to a printer.
QString PathInside(const QString& folder, const QString& relative)
{
    if (relative.isEmpty() || QDir::isAbsolutePath(relative) || relative.contains(QLatin1Char('\\'))
        || relative.contains(QChar(0)))
        return {};
    const QString cleaned = QDir::cleanPath(relative);
    if (cleaned == QLatin1String("..") || cleaned.startsWith(QLatin1String("../")))
        return {};
    const QString path = QDir(folder).filePath(cleaned);
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty() || canonicalFolder.isEmpty() || !canonical.startsWith(canonicalFolder + QLatin1Char('/')))
        return {};
    return canonical;
}

// Reads the manifest and checks every file against it; false after printing
// what is wrong, with nothing sent to any printer.
bool ReadBackup(const QString& command, const QString& folder, std::vector<BackupEntry>& entries)
{
    auto fail = [&](const QString& message) {
        PrintError(QStringLiteral("tesselctl %1: %2\n").arg(command, message));
        return false;
    };
    const QString manifestPath = QDir(folder).filePath(QLatin1String(kManifestFileName));
    QFile file(manifestPath);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read \"%1\"").arg(PlainText(manifestPath)));
    // A manifest of a full printer is a few hundred kilobytes.
    constexpr qint64 kManifestLimit = 16 * 1024 * 1024;
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(file.read(kManifestLimit), &error);
    const QJsonValue profiles = document.object().value(QStringLiteral("profiles"));
    if (error.error != QJsonParseError::NoError || !document.isObject() || !profiles.isArray())
        return fail(QStringLiteral("\"%1\" is not a backup manifest").arg(PlainText(manifestPath)));

    const uint32_t maximum = TesselInfo::GetProfileIDMax();
    std::set<std::pair<int, uint32_t>> seen;
    int index = 0;
    for (const QJsonValue& value : profiles.toArray()) {
        ++index;
        const QJsonObject object = value.toObject();
        const auto field = [&](const char* key) { return object.value(QLatin1String(key)); };
        const QString where = QStringLiteral("manifest entry %1").arg(index);
        BackupEntry entry;
        const std::optional<ZanType> kind = KindFromWord(field("kind").toString());
        const std::optional<uint64_t> id = WholeNumber(field("id"));
        const std::optional<uint64_t> size = WholeNumber(field("size"));
        const QString digest = field("sha256").toString();
        const QJsonValue fileName = field("fileName");
        const QJsonValue comment = field("comment");
        if (!value.isObject() || !kind || !id || !size || !IsLowerHexDigest(digest) || !field("file").isString()
            || !(fileName.isString() || fileName.isNull()) || !(comment.isString() || comment.isNull()))
            return fail(QStringLiteral("%1 is incomplete or malformed").arg(where));
        entry.kind = *kind;
        entry.id = uint32_t(*id);
        if (entry.id < 1 || entry.id > maximum)
            return fail(
                QStringLiteral("%1: the profile number must be 1 to %2, not %3").arg(where).arg(maximum).arg(*id));
        if (!seen.insert({entry.kind, entry.id}).second)
            return fail(QStringLiteral("%1: %2 is listed twice").arg(where, Which(entry)));
        entry.fileName = fileName.isNull() ? QString() : fileName.toString();
        entry.comment = comment.isNull() ? QString() : comment.toString();
        if (entry.comment.size() > kCommentLimit)
            return fail(
                QStringLiteral("%1: a comment holds at most %2 characters").arg(Which(entry)).arg(kCommentLimit));

        entry.path = PathInside(folder, field("file").toString());
        if (entry.path.isEmpty())
            return fail(QStringLiteral("%1: the file \"%2\" is not a file inside the backup folder")
                            .arg(Which(entry), PlainText(field("file").toString())));
        QFile data(entry.path);
        if (!data.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("%1: cannot read \"%2\"").arg(Which(entry), PlainText(entry.path)));
        // The size first, so that a manifest's claim never decides how much is read.
        if (uint64_t(data.size()) == *size)
            entry.bytes = data.readAll();
        if (uint64_t(data.size()) != *size || uint64_t(entry.bytes.size()) != *size
            || QCryptographicHash::hash(entry.bytes, QCryptographicHash::Sha256).toHex() != digest.toLatin1())
            return fail(QStringLiteral("%1: \"%2\" is not the file that was backed up (its size or checksum differs)")
                            .arg(Which(entry), PlainText(entry.path)));

        entry.profile = std::make_unique<ColorProfile>(entry.path);
        const ColorProfile& profile = *entry.profile;
        if (ProfileWorkflow::CheckProfile(profile) != WorkflowOutcome::kDone
            || profile.GetSize() != uint64_t(entry.bytes.size())) {
            PrintError(QStringLiteral("tesselctl %1: %2: ").arg(command, Which(entry)));
            PrintAlert("ProfileError", "ProfileErrorDesc");
            return false;
        }
        const ZanType derived = IsKnownZanType(profile.GetZanType()) ? profile.GetZanType() : kZanTypeCMYKSim;
        if (!KindOffered(derived, entry.kind))
            return fail(
                QStringLiteral("%1: this profile cannot be stored as %2").arg(Which(entry), KindWord(entry.kind)));
        entries.push_back(std::move(entry));
    }
    return true;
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
    if (!ReadBackup(command, QDir(dir).absolutePath(), entries))
        return kExitBadArguments;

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
        PrintAlert("PrinterUnavailable", "PrinterUnavailableDesc");
        return kExitPrinterUnavailable;
    }

    // Each profile on links of its own, as the window's add flow does; the
    // catalogue read after each upload confirms it.
    ProfileWorkflow workflow(*connection);
    bool replaced = false;
    const auto replaceQuestion = [&](ZanType, uint32_t) { return replaced = replace; };
    int worst = kExitDone;
    QString text;
    for (const BackupEntry& entry : entries) {
        ColorProfile& profile = *entry.profile;
        const auto report = [&](const char* what) {
            text += QStringLiteral("%1\t%2\t%3\n").arg(KindWord(entry.kind)).arg(entry.id).arg(QLatin1String(what));
        };
        WorkflowOutcome outcome = workflow.CheckVersion(profile);
        if (outcome == WorkflowOutcome::kDone) {
            profile.SetZanType(entry.kind);
            profile.SetProfileID(entry.id);
            profile.SetComments(entry.comment);
            profile.SetFileName(entry.fileName);
            replaced = false;
            outcome = workflow.Add(profile, entry.bytes, replaceQuestion);
        }
        ProgressDialogReset();
        if (outcome == WorkflowOutcome::kDone) {
            report(replaced ? "replaced" : "restored");
            continue;
        }
        const WorkflowExit exit = ExitFor(outcome);
        worst = std::max(worst, exit.status);
        if (outcome == WorkflowOutcome::kNumberUsed) {
            PrintError(QStringLiteral("tesselctl %1: %2 skipped: the printer already stores a profile under that "
                                      "number (--replace replaces it)\n")
                           .arg(command, Which(entry)));
            report("skipped");
            continue;
        }
        PrintError(QStringLiteral("tesselctl %1: %2:\n").arg(command, Which(entry)));
        if (exit.titleKey)
            PrintAlert(exit.titleKey, exit.descriptionKey);
        else
            PrintError(QStringLiteral("\"%1\" changed while it was read\n").arg(PlainText(entry.path)));
        report("failed");
        if (exit.status == kExitPrinterUnavailable) {
            // The printer is gone: every further profile would wait for it again.
            break;
        }
    }
    PrintOut(text);
    return worst;
}
