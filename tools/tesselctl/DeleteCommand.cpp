// SPDX-License-Identifier: GPL-3.0-or-later
// tesselctl delete -p HOST --kind K --id N: removes one stored profile.

#include "Command.h"
#include "PrinterSession.h"

#include "profile/ColorProfile.h"

namespace {

// Hands ChangeStoredProfile a function that deletes whichever record it is given. The target and
// the profile's kind and number are read first, and a failure there ends the run with
// kExitBadArguments before that call. A static registration makes the command known to the parser.
int Delete(const CommandArguments& arguments)
{
    PrinterTarget target;
    ZanType kind = kZanTypeNone;
    uint32_t profileID = 0;
    if (!TargetOf(arguments, target) || !ParseStoredProfile(arguments, kind, profileID))
        return kExitBadArguments;

    return ChangeStoredProfile(QStringLiteral("delete"), target, kind, profileID,
                               [](ProfileWorkflow& workflow, const ColorProfile& record) {
                                   return workflow.Delete(record.GetZanType(), record.GetProfileID());
                               });
}

const CommandRegistration
    kDelete({QStringLiteral("delete"), "CtlDeleteSummary", PrinterUse::kMany, StoredProfileOptions(), {}, Delete});

} // namespace
