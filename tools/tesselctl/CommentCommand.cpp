// SPDX-License-Identifier: GPL-3.0-or-later
// tesselctl comment -p HOST --kind K --id N TEXT: changes a stored profile's
// comment in place, as the window's Edit Comment dialog does. The profile
// file stays as it is; only its info file is written again.

#include "Command.h"
#include "PrinterSession.h"

#include "profile/ColorProfile.h"
#include "profile/ProfileRules.h"

namespace {

int Comment(const CommandArguments& arguments)
{
    PrinterTarget target;
    ZanType kind = kZanTypeNone;
    uint32_t profileID = 0;
    if (!TargetOf(arguments, target) || !ParseStoredProfile(arguments, kind, profileID))
        return kExitBadArguments;
    const QString text = arguments.positional.value(0);
    if (text.size() > kCommentLimit)
        return UsageError(arguments.command, Text("CtlCommentTooLong").arg(kCommentLimit));

    return ChangeStoredProfile(
        QStringLiteral("comment"), target, kind, profileID,
        [&text](ProfileWorkflow& workflow, const ColorProfile& record) { return workflow.EditComment(record, text); });
}

const CommandRegistration kComment({QStringLiteral("comment"),
                                    "CtlCommentSummary",
                                    PrinterUse::kMany,
                                    StoredProfileOptions(),
                                    {QStringLiteral("TEXT"), "CtlArgComment", ValueHint::kText, 1, 1},
                                    Comment});

} // namespace
