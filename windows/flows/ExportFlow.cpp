// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/flows/ExportFlow.h"

#include "base/Bundle.h"
#include "printer/PrinterConnection.h"
#include "printer/ops/ProfileReadback.h"
#include "printer/workflow/PrinterBackup.h"
#include "printer/workflow/ProfileWorkflow.h"
#include "profile/ColorProfile.h"
#include "toolkit/CarbonAlert.h"
#include "windows/StatusAlerts.h"

#include <QDir>
#include <QFileInfo>

// Reads the selected profile back from the printer and writes it to a file the user names.
// SuggestedName turns the printer's file name into a plain one for the save dialog; Run then reads
// the bytes into memory and writes only after the read succeeded and was not cancelled, so a
// failed read does not touch the chosen path.
QString ExportFlow::SuggestedName(const ColorProfile& record)
{
    QString name = OneLine(record.GetFileName()).trimmed();
    // Both kinds of slash are replaced, so a/b\c.icc becomes a_b_c.icc and cannot name another
    // folder.
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    // A leading dot is refused along with an empty name, which also covers "..", still left over
    // after the slashes are gone.
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name = QStringLiteral("%1-%2.icc").arg(BackupKindWord(record.GetZanType())).arg(record.GetProfileID());
    // The suffix is compared in lower case: photo.ICM stays as it is, while scan.v2 becomes
    // scan.v2.icc.
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix != QLatin1String("icc") && suffix != QLatin1String("icm"))
        name += QStringLiteral(".icc");
    return name;
}

bool ExportFlow::Run()
{
    // The list stays valid while shown, whatever a refresh replaces.
    const std::shared_ptr<ProfileList> list = ShownList();
    const ColorProfile* record = SelectedRecord();
    if (!Connection() || !record)
        return false;
    ProgressScope progress;
    const ZanType kind = record->GetZanType();
    const uint32_t profileID = record->GetProfileID();
    const QString described = Describe(kind, profileID, record->GetFileName());
    const QString path = ChooseExportPath(SuggestedName(*record));
    progress.Pause();
    if (path.isEmpty() || !Connection())
        return false;

    StoredProfile stored;
    {
        WindowExchange exchange(*this);
        if (Connection()->Connect() == kPrinterOK)
            stored = ProfileReadback(*Connection()).Read(kind, profileID);
        Connection()->Disconnect();
        // A cancel wins even if the read had just finished; its bytes are dropped.
        if (exchange.Cancelled()) {
            ShowCancelled("CancelledExportDesc");
            return false;
        }
    }
    if (stored.outcome == StoredProfile::kNoAnswer) {
        ShowOutcomeAlert(WorkflowOutcome::kPrinterUnavailable, &mBundle);
        return false;
    }
    if (!stored.ok()) {
        ShowSummary(mBundle, CarbonAlert::kAlertStopAlert, QStringLiteral("ExportFailedError"),
                    ReadFailureText(mBundle, stored, described) + QStringLiteral("\n\n")
                        + mBundle.CopyLocalizedString(QStringLiteral("ExportNothingWritten")));
        return false;
    }
    // An empty string means that the file was written; otherwise it holds the reason, shown beside
    // the path.
    const QString error = WriteFileWhole(path, stored.bytes);
    if (!error.isEmpty()) {
        ShowSummary(mBundle, CarbonAlert::kAlertStopAlert, QStringLiteral("ExportWriteError"),
                    mBundle.CopyLocalizedString(QStringLiteral("ExportWriteErrorDesc"))
                        .arg(OneLine(QDir::toNativeSeparators(path)), error));
        return false;
    }
    return true;
}
