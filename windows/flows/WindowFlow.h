// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the main window's flows share. A flow is a short-lived object made by
// the window for one command: it runs its dialogs and printer exchanges on
// the window's connection and shows the window's list afresh when done.
//
//     bool TesselWindow::DoExportProfile() { return ExportFlow(*this).Run(); }
//
// A new flow derives from WindowFlow, holds a ProgressScope for its length
// and a WindowExchange around each stretch of printer work.

#include "printer/workflow/ProfileWorkflow.h"
#include "profile/ZanType.h"
#include "windows/ProgressWindowSink.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

class Bundle;
class ColorProfile;
class EditCommentWindow;
class EditProfileWindow;
class PrinterConnection;
class ProfileList;
class QWidget;
class TesselWindow;
struct AlertKeys;
struct BackupProblem;
struct StoredProfile;

class WindowFlow {
protected:
    explicit WindowFlow(TesselWindow& window);
    ~WindowFlow() = default;
    WindowFlow(const WindowFlow&) = delete;
    WindowFlow& operator=(const WindowFlow&) = delete;

    // Read afresh at each use: a printer chosen from a dialog replaces it.
    PrinterConnection* Connection() const;
    // Where the flow's dialogs and alerts open.
    QWidget* Parent() const;
    const std::shared_ptr<ProfileList>& ShownList() const;
    // The catalogue record of the selected row, from the list shown; null
    // without a selection.
    const ColorProfile* SelectedRecord() const;
    // The window's Refresh, so the user sees what a workflow reads again.
    std::shared_ptr<ProfileList> RefreshForWorkflow();
    bool Refresh();
    // The printer name the window shows.
    QString PrinterNameText() const;

    // The window's choosers; empty when the user cancelled.
    QString ChooseFile(uint32_t versionMin, uint32_t versionMax);
    QStringList ChooseFiles(uint32_t versionMin, uint32_t versionMax);
    QString ChooseExportPath(const QString& suggestedName);
    QString ChooseFolder(bool forRestore);

    // "RGB source 5" or, with a file name, "RGB source 5 (Office.icc)".
    QString Describe(ZanType kind, uint32_t id, const QString& fileName) const;
    // Why a backup folder cannot be restored or synced from, for its alert.
    QString BackupProblemText(const BackupProblem& problem) const;

    // While the flow's dialog is open the window neither shows nor hides,
    // and GetChooserParent answers with the edit dialog.
    void LockForDialog(EditProfileWindow* editDialog, EditCommentWindow* commentDialog);
    void Unlock();

    // The application is quitting: what is left of the flow is cut short
    // and tells nobody.
    bool Stopping() const;
    // "Cancelled", with what became of the work, unless quitting.
    void ShowCancelled(const char* descriptionKey) const;
    // While quitting no alert can show: the outcome's alert text about the
    // local file goes to standard error instead.
    void TellAtQuit(const WorkflowResult& outcome, const QString& filePath) const;

    TesselWindow& mWindow;
    const Bundle& mBundle;

    friend class WindowExchange;
};

// One flow's stretch of progress reporting: the progress window starts
// afresh when the flow begins and goes when the flow ends. Pause() takes it
// away before an alert or a question, so that it never stands over one.
class ProgressScope {
public:
    ProgressScope();
    ~ProgressScope();
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

    void Pause();
};

// A printer exchange of the window or one of its flows. While it lives the
// window's other printer commands are held back (the waits dispatch events,
// and a second exchange must not start inside them) and the progress window
// offers Cancel, which stops the exchange on the link at once; so does the
// window's CancelWork (a quit). Exchanges nest: a cancel stops the
// outermost. When it ends the progress window goes.
class WindowExchange {
public:
    explicit WindowExchange(TesselWindow& window);
    explicit WindowExchange(WindowFlow& flow) : WindowExchange(flow.mWindow) {}
    ~WindowExchange();
    WindowExchange(const WindowExchange&) = delete;
    WindowExchange& operator=(const WindowExchange&) = delete;

    // Cancel was chosen (or the application is quitting) while it lived.
    bool Cancelled() const { return mWork.Cancelled(); }

private:
    TesselWindow& mWindow;
    CancellableWork mWork;
};

// Printer-supplied text on one line of an alert: a control character would
// break the line, so it becomes a blank.
QString OneLine(const QString& text);

// A group of a summary: its heading with the count, then one line each, at
// most a screenful, then how many more.
void AddSummaryGroup(QString& text, const Bundle& bundle, const char* headingKey, const QStringList& lines);

// Why a profile could not be read back, on one line; described names it.
QString ReadFailureText(const Bundle& bundle, const StoredProfile& stored, const QString& described);

// An alert whose text is composed by the flow, with an OK button.
void ShowSummary(const Bundle& bundle, int16_t type, const QString& titleKey, const QString& text);

// The outcome's error alert naming the local file it is about (several may
// come in a row); false for an outcome with no alert.
bool ShowFileAlert(const Bundle& bundle, const WorkflowResult& outcome, const QString& filePath);
void ShowFileAlert(const Bundle& bundle, const AlertKeys& keys, const QString& filePath);
