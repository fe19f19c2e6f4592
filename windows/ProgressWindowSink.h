#pragma once

#include "printer/Progress.h"

#include <QString>
#include <cstdint>
#include <memory>

class Bundle;
class CarbonProgressWindow;

// Progress reporting in the GUI: the printer link's ProgressDialogStatus,
// ProgressDialogBusy and ProgressDialogReset land here once the application
// has called InstallProgressWindow.
//
// The window appears only when a wait lasts half a second (30 ticks) after
// the last reset, and stays until the next reset. While it is shown, every
// busy call and status change dispatches pending events.
class ProgressWindowSink final : public ProgressSink {
public:
    explicit ProgressWindowSink(const Bundle& bundle);
    ~ProgressWindowSink() override;

    // Made hidden on first use, with an indeterminate bar and no Cancel
    // button; never null.
    CarbonProgressWindow* GetProgressDialog();
    bool IsVisible() const { return mVisible; }

    void Status(const QString& key) override;
    void Busy() override;
    void Reset() override;

    // See ProgressBatch.
    void BeginBatch(int count);
    void BatchStep(int index, const QString& text);
    void EndBatch();
    bool InBatch() const { return mBatchCount > 0; }

private:
    void ShowDescription();

    const Bundle& mBundle;
    std::unique_ptr<CarbonProgressWindow> mWindow;
    bool mVisible = false;
    QString mStatus;
    // The earliest tick at which Busy may show the window; 0 before the
    // first reset, so a wait before any reset shows it at once.
    uint32_t mTime = 0;
    // While a batch runs: its steps, and the line that names the current one.
    int mBatchCount = 0;
    QString mBatchLine;
};

// Long work of many steps (a backup, a restore) in the application's progress
// window: the window shows at once with a bar of count steps, and stays up
// until the batch ends, whatever the printer flows of its steps reset on the
// way. Each step's line stands above the link's own status. Does nothing
// unless a progress window sink is the installed one.
class ProgressBatch {
public:
    explicit ProgressBatch(int count);
    ~ProgressBatch();
    ProgressBatch(const ProgressBatch&) = delete;
    ProgressBatch& operator=(const ProgressBatch&) = delete;

    // Step index (from 0) begins; text names it ("Backing up RGB 5 (1 of 3)…").
    void Step(int index, const QString& text);

private:
    ProgressWindowSink* mSink = nullptr;
};

// Makes the application's progress window the printer link's progress sink.
// The sink and its window go with the application object at the latest (its
// destructor removes them while widgets still may be deleted), so that
// nothing outlives Qt.
void InstallProgressWindow();
// Uninstalls it and destroys the window, which saves its position. May be
// called earlier than the application's end, and more than once.
void RemoveProgressWindow();
// The installed sink's window (installing the sink when needed).
CarbonProgressWindow* GetProgressDialog();
