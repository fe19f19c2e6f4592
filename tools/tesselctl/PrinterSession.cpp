/*
 * Keeps one printer link open for the length of a command, and on it finds a stored profile and
 * runs a change on it.
 */
#include "PrinterSession.h"

#include "Command.h"
#include "WorkflowExit.h"

#include "printer/Progress.h"
#include "profile/ColorProfile.h"
#include "profile/ProfileList.h"

// mProgress is declared before mConnection, so the reporter is installed before connecting starts
// and outlasts the connection.
PrinterSession::PrinterSession(const PrinterTarget& target) : mConnection(ConnectPrinter(target)) {}

PrinterSession::~PrinterSession()
{
    if (mConnection)
        mConnection->Disconnect();
}

int ChangeStoredProfile(const QString& command, const PrinterTarget& target, ZanType kind, uint32_t profileID,
                        const StoredProfileChange& change)
{
    PrinterSession session(target);
    PrinterConnection* connection = session.Connection();
    if (!connection)
        return kExitPrinterUnavailable;
    ProfileWorkflow workflow(*connection);
    const std::shared_ptr<ProfileList> before = CheckedCatalogue(*connection);
    if (!before)
        return kExitPrinterUnavailable;
    // record is a bare pointer looked up in before, so before must live until change has returned.
    const ColorProfile* record = FindStoredProfile(*before, kind, profileID);
    if (!record) {
        ProgressDialogReset();
        PrintError(QStringLiteral("tesselctl %1: the printer stores no %2 profile %3\n")
                       .arg(command, KindWord(kind))
                       .arg(profileID));
        return kExitBadArguments;
    }
    return ReportOutcome(change(workflow, *record));
}
