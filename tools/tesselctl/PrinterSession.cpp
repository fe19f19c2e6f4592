// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrinterSession.h"

#include "Command.h"
#include "JsonOutput.h"
#include "WorkflowExit.h"

#include "printer/Progress.h"
#include "profile/ColorProfile.h"
#include "profile/ProfileList.h"

// Holds one printer link for the length of a command and runs a change to a stored profile on it.
// The progress reporter is declared before the connection in the class, so it is already installed
// while ConnectPrinter runs here and outlasts the connection. ParseStoredProfile supplies the kind
// and number, and ChangeStoredProfile looks them up in the catalogue before it calls the change.
PrinterSession::PrinterSession(const PrinterTarget& target) : mConnection(ConnectPrinter(target)) {}

PrinterSession::~PrinterSession()
{
    if (mConnection)
        mConnection->Disconnect();
}

std::vector<OptionSpec> StoredProfileOptions()
{
    return {
        {{QStringLiteral("kind")}, QStringLiteral("KIND"), "CtlOptKindStored", ValueHint::kKind},
        {{QStringLiteral("id")}, QStringLiteral("N"), "CtlOptIdStored", ValueHint::kNumber},
    };
}

bool ParseStoredProfile(const CommandArguments& arguments, ZanType& kind, uint32_t& profileID)
{
    if (!arguments.IsSet(QStringLiteral("kind")) || !arguments.IsSet(QStringLiteral("id"))) {
        UsageError(arguments.command, Text("CtlNameKindAndNumber"));
        return false;
    }
    // Stops at the first bad value, so one usage error is printed, not two. kind may already be
    // set when the number fails.
    return ParseKind(arguments.command, arguments.Value(QStringLiteral("kind")), kind)
        && ParseProfileID(arguments.command, arguments.Value(QStringLiteral("id")), profileID);
}

int ChangeStoredProfile(const QString& command, const PrinterTarget& target, ZanType kind, uint32_t profileID,
                        const StoredProfileChange& change)
{
    PrinterSession session(target);
    PrinterConnection* connection = session.Connection();
    if (!connection)
        return kExitPrinterUnavailable;
    // Set before the checks, so that the JSON of a failed run also names the profile that was
    // asked for.
    SetJsonField(QStringLiteral("kind"), KindWord(kind));
    SetJsonField(QStringLiteral("id"), qint64(profileID));
    ProfileWorkflow workflow(*connection);
    const std::shared_ptr<ProfileList> before = CheckedCatalogue(*connection);
    if (!before)
        return kExitPrinterUnavailable;
    // Looked up in the list that before holds; before stays in scope until change has returned.
    const ColorProfile* record = FindStoredProfile(*before, kind, profileID);
    if (!record) {
        return ReportFailure(command, kExitNotStored, QStringLiteral("not-stored"),
                             Text("CtlNotStored").arg(KindWord(kind)).arg(profileID));
    }
    return ReportOutcome(change(workflow, *record));
}
