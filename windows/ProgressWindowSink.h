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

private:
    const Bundle& mBundle;
    std::unique_ptr<CarbonProgressWindow> mWindow;
    bool mVisible = false;
    QString mStatus;
    // The earliest tick at which Busy may show the window; 0 before the
    // first reset, so a wait before any reset shows it at once.
    uint32_t mTime = 0;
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
