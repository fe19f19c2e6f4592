// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PrinterOptions.h"

#include "printer/workflow/ProfileWorkflow.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class ColorProfile;

// One printer command's connection: progress on the terminal, the printer
// connected once, and the link held open until the command ends, so that
// the probes, the workflow's own Connect and Disconnect and its catalogue
// read afterwards all go out on one link.
class PrinterSession {
public:
    // Connects; Connection() is null, after the "PrinterUnavailable" alert,
    // when the printer does not answer.
    explicit PrinterSession(const PrinterTarget& target);
    ~PrinterSession();
    PrinterSession(const PrinterSession&) = delete;
    PrinterSession& operator=(const PrinterSession&) = delete;

    PrinterConnection* Connection() const { return mConnection.get(); }

private:
    TerminalProgress mProgress;
    std::unique_ptr<PrinterConnection> mConnection;
};

// What delete and comment share: the printer checked as the chooser checks
// it, the profile of that kind and number looked up in its catalogue, then
// change run on the workflow with the stored record. A number that names
// nothing ends in kExitNotStored, and nothing is sent. An exit status of
// Command.h; command names the caller in messages.
// --kind K --id N, both required, as delete and comment take them.
std::vector<OptionSpec> StoredProfileOptions();
// Reads them; false after the usage error.
bool ParseStoredProfile(const CommandArguments& arguments, ZanType& kind, uint32_t& profileID);

using StoredProfileChange = std::function<WorkflowResult(ProfileWorkflow& workflow, const ColorProfile& record)>;
int ChangeStoredProfile(const QString& command, const PrinterTarget& target, ZanType kind, uint32_t profileID,
                        const StoredProfileChange& change);
