// tesselctl delete -p HOST --kind K --id N: removes one stored profile.

#include "Command.h"
#include "PrinterSession.h"

#include "profile/ColorProfile.h"

namespace {

// Removes one stored profile, picked by kind and number. Delete lets TakePrinterTarget remove the
// printer options, parses the rest into two optionals and hands them to ChangeStoredProfile
// together with a callback, which does the deletion through the workflow it is given.
constexpr char kSynopsis[] = "delete (-p HOST | --usb ADDRESS) --kind rgb|printer|cmyk|link --id N";

int Delete(const QStringList& given)
{
    QStringList arguments = given;
    PrinterTarget target;
    if (!TakePrinterTarget(QStringLiteral("delete"), arguments, target))
        return kExitBadArguments;
    // Both stay empty until their option is seen, which tells a missing option from any value. A
    // repeated option overwrites the earlier one: "--id 3 --id 7" asks for number 7.
    std::optional<ZanType> kind;
    std::optional<uint32_t> profileID;
    for (int i = 0; i < arguments.size(); ++i) {
        const bool hasValue = i + 1 < arguments.size();
        if (arguments[i] == QLatin1String("--kind") && hasValue) {
            // The increment consumes the value, so arguments[i] in the message below is the
            // unknown word, not "--kind".
            kind = KindFromWord(arguments[++i]);
            if (!kind) {
                PrintError(QStringLiteral("tesselctl delete: unknown kind \"%1\"\n").arg(PlainText(arguments[i])));
                return kExitBadArguments;
            }
        } else if (arguments[i] == QLatin1String("--id") && hasValue) {
            uint32_t id = 0;
            if (!ParseProfileID(QStringLiteral("delete"), arguments[++i], id))
                return kExitBadArguments;
            profileID = id;
        } else {
            PrintError(QStringLiteral("tesselctl delete: unexpected argument \"%1\"\n").arg(PlainText(arguments[i])));
            return kExitBadArguments;
        }
    }
    if (!kind || !profileID) {
        PrintError(QStringLiteral("usage: tesselctl %1\n").arg(QString::fromLatin1(kSynopsis)));
        return kExitBadArguments;
    }

    return ChangeStoredProfile(QStringLiteral("delete"), target, *kind, *profileID,
                               [](ProfileWorkflow& workflow, const ColorProfile& record) {
                                   return workflow.Delete(record.GetZanType(), record.GetProfileID());
                               });
}

const CommandRegistration kDelete("delete", kSynopsis, Delete);

} // namespace
