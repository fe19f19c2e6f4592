// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/flows/WindowFlow.h"

#include "base/Bundle.h"
#include "base/TesselInfo.h"
#include "printer/PrinterConnection.h"
#include "printer/Progress.h"
#include "printer/ops/ProfileReadback.h"
#include "printer/workflow/PrinterBackup.h"
#include "printer/workflow/ProfileWorkflow.h"
#include "profile/PrinterText.h"
#include "profile/ProfileList.h"
#include "toolkit/CarbonAlert.h"
#include "windows/ProgressWindowSink.h"
#include "windows/StatusAlerts.h"
#include "windows/TesselWindow.h"

#include <QFileInfo>

#include <cstdio>
#include <optional>

namespace {
// A summary lists at most this many profiles of each group, then a count.
constexpr int kSummaryLines = 20;
} // namespace

// Both members are references into the window, so the window must outlive the flow. The methods
// below read the window's state at each call and keep no copies of it.
WindowFlow::WindowFlow(TesselWindow& window) : mWindow(window), mBundle(window.mBundle) {}

PrinterConnection* WindowFlow::Connection() const { return mWindow.mConnection; }

QWidget* WindowFlow::Parent() const { return mWindow.GetWindowRef(); }

const std::shared_ptr<ProfileList>& WindowFlow::ShownList() const { return mWindow.mProfileList; }

// Null also when the window holds no list yet. The record comes from the list held at this moment,
// so look it up again after a Refresh.
const ColorProfile* WindowFlow::SelectedRecord() const
{
    const std::shared_ptr<ProfileList>& list = mWindow.mProfileList;
    ProfileBrowser& browser = mWindow.mProfileBrowser;
    if (!list || browser.CountSelectedItems() == 0)
        return nullptr;
    return FindStoredProfile(*list, browser.GetCurrentProfileType(), browser.GetCurrentProfileID());
}

std::shared_ptr<ProfileList> WindowFlow::RefreshForWorkflow()
{
    // The result of Refresh is dropped here: the workflow gets whatever list the window holds
    // afterwards, which may be null.
    mWindow.Refresh();
    return mWindow.mProfileList;
}

bool WindowFlow::Refresh() { return mWindow.Refresh(); }

QString WindowFlow::PrinterNameText() const { return mWindow.mPrinterName.CopyText(); }

QString WindowFlow::ChooseFile(uint32_t versionMin, uint32_t versionMax)
{
    return mWindow.mFileChooser(Parent(), versionMin, versionMax);
}

QStringList WindowFlow::ChooseFiles(uint32_t versionMin, uint32_t versionMax)
{
    return mWindow.mFilesChooser(Parent(), versionMin, versionMax);
}

QString WindowFlow::ChooseExportPath(const QString& suggestedName)
{
    return mWindow.mExportChooser(Parent(), suggestedName);
}

QString WindowFlow::ChooseFolder(bool forRestore) { return mWindow.mFolderChooser(Parent(), forRestore); }

QString WindowFlow::Describe(ZanType kind, uint32_t id, const QString& fileName) const
{
    // An unknown kind is looked up under 4, so the type lookup is asked only for known kinds; the
    // id is still shown as given.
    const QString which =
        QStringLiteral("%1 %2").arg(TesselInfo(&mBundle).GetProfileType(IsKnownZanType(kind) ? kind : 4)).arg(id);
    if (fileName.isEmpty())
        return which;
    // Both values go in with one arg call, so a "%1" inside a file name stays plain text.
    return mBundle.CopyLocalizedString(QStringLiteral("SummaryProfile")).arg(which, OneLine(fileName));
}

QString WindowFlow::BackupProblemText(const BackupProblem& problem) const
{
    switch (problem.what) {
    case BackupProblem::kManifestUnreadable:
        return mBundle.CopyLocalizedString(QStringLiteral("RestoreNoManifestDesc"));
    case BackupProblem::kFileUnreadable:
    case BackupProblem::kFileChanged:
        // Unreadable and changed files share this text; it shows the bare file name without its
        // folder.
        return mBundle.CopyLocalizedString(QStringLiteral("RestoreFileChangedDesc"))
            .arg(OneLine(QFileInfo(problem.path).fileName()));
    case BackupProblem::kProfileNotUsable:
    case BackupProblem::kKindNotOffered:
        // With an empty file name Describe gives just the type and id.
        return mBundle.CopyLocalizedString(QStringLiteral("RestoreNotUsableDesc"))
            .arg(Describe(problem.kind, problem.id, QString()));
    default: return mBundle.CopyLocalizedString(QStringLiteral("RestoreBadManifestDesc"));
    }
}

// The lock is a flag and not a count: one Unlock ends it however often it was set. The window
// keeps plain pointers to the dialogs, so call Unlock before they are destroyed.
void WindowFlow::LockForDialog(EditProfileWindow* editDialog, EditCommentWindow* commentDialog)
{
    mWindow.mEditDialog = editDialog;
    mWindow.mCommentDialog = commentDialog;
    mWindow.mShowHideLocked = true;
}

void WindowFlow::Unlock()
{
    mWindow.mShowHideLocked = false;
    mWindow.mEditDialog = nullptr;
    mWindow.mCommentDialog = nullptr;
}

// The scope has no state of its own: start, Pause and end make the same reset, so Pause may be
// called any number of times.
ProgressScope::ProgressScope() { ProgressDialogReset(); }

ProgressScope::~ProgressScope() { ProgressDialogReset(); }

void ProgressScope::Pause() { ProgressDialogReset(); }

bool WindowFlow::Stopping() const { return mWindow.mStopping; }

void WindowFlow::ShowCancelled(const char* descriptionKey) const
{
    if (Stopping())
        return;
    ShowSummary(mBundle, CarbonAlert::kAlertNoteAlert, QStringLiteral("CancelledTitle"),
                mBundle.CopyLocalizedString(QString::fromLatin1(descriptionKey)));
}

// Does not test Stopping itself; the caller decides when to use it. An outcome without alert keys
// prints nothing.
void WindowFlow::TellAtQuit(const WorkflowResult& outcome, const QString& filePath) const
{
    const std::optional<AlertKeys> keys = AlertKeysFor(outcome);
    if (!keys)
        return;
    const QString text = QStringLiteral("tessel: %1: %2 %3\n")
                             .arg(OneLine(QFileInfo(filePath).fileName()), mBundle.CopyLocalizedString(keys->title),
                                  mBundle.CopyLocalizedString(keys->description));
    // fputs takes the text as it is, so a percent sign in a file name is harmless. The converted
    // bytes live until the call returns.
    std::fputs(text.toLocal8Bit().constData(), stderr);
}

WindowExchange::WindowExchange(TesselWindow& window) : mWindow(window), mWork(window.mConnection)
{
    // A count and not a flag, because exchanges nest: an inner one takes it from 1 to 2 and back
    // to 1, and the window still counts as busy.
    ++mWindow.mExchanges;
}

WindowExchange::~WindowExchange()
{
    // This body runs before mWork is destroyed, so the count has already dropped when the
    // cancellable work ends. The end of an inner exchange resets the progress window too.
    --mWindow.mExchanges;
    ProgressDialogReset();
}

QString OneLine(const QString& text) { return OneLineText(text); }

// Appends to text, so groups appear in the order of the calls. An empty group adds neither heading
// nor blank line.
void AddSummaryGroup(QString& text, const Bundle& bundle, const char* headingKey, const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    if (!text.isEmpty())
        text += QStringLiteral("\n\n");
    // The heading counts all the lines, also those cut off below: with 23 lines it says 23, 20 are
    // listed and the last line says 3 more. Exactly 20 lines get no such last line.
    text += bundle.CopyLocalizedString(QString::fromLatin1(headingKey)).arg(lines.size());
    for (int i = 0; i < lines.size() && i < kSummaryLines; ++i)
        text += QStringLiteral("\n") + lines[i];
    if (lines.size() > kSummaryLines)
        text += QStringLiteral("\n")
            + bundle.CopyLocalizedString(QStringLiteral("SummaryMore")).arg(lines.size() - kSummaryLines);
}

QString ReadFailureText(const Bundle& bundle, const StoredProfile& stored, const QString& described)
{
    // There is no default, so a compiler can warn when an outcome is added. Whatever leaves the
    // switch gets the "no answer" text, kRead included, so call this only for a failed read.
    switch (stored.outcome) {
    case StoredProfile::kRead: break;
    case StoredProfile::kNoAnswer: break;
    case StoredProfile::kNotListed: return bundle.CopyLocalizedString(QStringLiteral("ReadNotListed")).arg(described);
    case StoredProfile::kRefused:
        return bundle.CopyLocalizedString(QStringLiteral("ReadRefused")).arg(described, OneLine(stored.printerSaid));
    case StoredProfile::kNotAProfile:
        return bundle.CopyLocalizedString(QStringLiteral("ReadNotAProfile")).arg(described);
    }
    return bundle.CopyLocalizedString(QStringLiteral("ReadNoAnswer")).arg(described);
}

// titleKey is a key of the string table, while text is shown as passed and must already be
// localized. The reset before the alert spares callers a Pause() of their own.
void ShowSummary(const Bundle& bundle, int16_t type, const QString& titleKey, const QString& text)
{
    ProgressDialogReset();
    CarbonAlert alert(type, titleKey, QString(), &bundle);
    // Composed here: the text is no key of the string table.
    alert.SetExplanationString(text);
    alert.SetDefaultButtonText(CarbonAlert::ButtonText::Standard());
    alert.Show();
    ProgressDialogReset();
}

bool ShowFileAlert(const Bundle& bundle, const WorkflowResult& outcome, const QString& filePath)
{
    // The keys decide both the alert and the result: without them nothing is shown, and the caller
    // can go on as after a success or handle the outcome itself.
    const std::optional<AlertKeys> keys = AlertKeysFor(outcome);
    if (!keys)
        return false;
    ShowFileAlert(bundle, *keys, filePath);
    return true;
}

void ShowFileAlert(const Bundle& bundle, const AlertKeys& keys, const QString& filePath)
{
    // The localized description is placed inside a second localized text that names the file,
    // which is why this goes through ShowSummary as composed text.
    const QString about =
        bundle.CopyLocalizedString(QStringLiteral("AlertAboutFile"))
            .arg(OneLine(QFileInfo(filePath).fileName()), bundle.CopyLocalizedString(keys.description));
    ShowSummary(bundle, CarbonAlert::kAlertStopAlert, keys.title, about);
}
