// tesselctl comment -p HOST --kind K --id N TEXT: changes a stored profile's
// comment in place, as the window's Edit Comment dialog does. The profile
// file stays as it is; only its info file is written again.

#include "Command.h"
#include "PrinterSession.h"

#include "profile/ColorProfile.h"

namespace {

constexpr char kSynopsis[] = "comment (-p HOST | --usb ADDRESS) --kind rgb|printer|cmyk|link --id N TEXT";
// What the info file's comment line holds at most, as in the dialogs.
constexpr qsizetype kCommentLimit = 255;

int Comment(const QStringList& given)
{
    QStringList arguments = given;
    PrinterTarget target;
    if (!TakePrinterTarget(QStringLiteral("comment"), arguments, target))
        return kExitBadArguments;
    auto fail = [](const QString& message) {
        PrintError(QStringLiteral("tesselctl comment: %1\nusage: tesselctl %2\n")
                       .arg(message, QString::fromLatin1(kSynopsis)));
        return kExitBadArguments;
    };
    std::optional<ZanType> kind;
    std::optional<uint32_t> profileID;
    std::optional<QString> text;
    bool optionsEnded = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            if (text)
                return fail(QStringLiteral("one comment text (quote it)"));
            text = argument;
        } else if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (argument == QLatin1String("--kind") && hasValue) {
            kind = KindFromWord(arguments[++i]);
            if (!kind)
                return fail(QStringLiteral("unknown kind \"%1\"").arg(PlainText(arguments[i])));
        } else if (argument == QLatin1String("--id") && hasValue) {
            uint32_t id = 0;
            if (!ParseProfileID(QStringLiteral("comment"), arguments[++i], id))
                return kExitBadArguments;
            profileID = id;
        } else {
            return fail(QStringLiteral("unexpected argument \"%1\"").arg(PlainText(argument)));
        }
    }
    if (!kind || !profileID || !text)
        return fail(QStringLiteral("name the kind, the number and the comment"));
    if (text->size() > kCommentLimit)
        return fail(QStringLiteral("a comment holds at most %1 characters").arg(kCommentLimit));

    return ChangeStoredProfile(
        QStringLiteral("comment"), target, *kind, *profileID,
        [&text](ProfileWorkflow& workflow, const ColorProfile& record) { return workflow.EditComment(record, *text); });
}

const CommandRegistration kComment("comment", kSynopsis, Comment);

} // namespace
