// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "toolkit/CarbonBaseWindow.h"
#include "toolkit/CarbonControl.h"
#include "toolkit/CarbonControlPreferences.h"

#include <functional>

class Bundle;

// The one progress window of the application: a status text, a progress bar
// and a Cancel button, shown while the work can be stopped. It is
// application-modal while shown, so that a person cannot start a second
// printer exchange from another window while one waits; painting goes on.
// Cancel, Escape and the close box (there only while Cancel is) stop the
// work through the action set with SetCancelAction. Its position is kept in
// "ProgressWindowTop" / "ProgressWindowLeft".
class CarbonProgressWindow final : public CarbonBaseWindow, public CarbonControlPreferences {
public:
    CarbonProgressWindow(const Bundle& bundle, const QString& nibName, const QString& windowName);
    ~CarbonProgressWindow() override;

    // The close box cancels while Cancel is shown; only a reset of progress
    // reporting takes the window away, and its owner destroys it.
    void Close() override;
    OSStatus HandleItemHit(QWidget* control, ControlID id, int16_t part) override;
    // Escape is Cancel.
    bool HandleCommand(uint32_t command) override;
    void LoadPreferences() override;
    bool SavePreferences() override;

    // The localised string for text; a text that is no key shows as it is.
    void SetDescription(const QString& text);
    // A negative maximum makes the bar indeterminate.
    void SetProgressMax(int16_t maximum, bool showCancel);
    void SetProgressValue(int16_t value);
    // Dispatches the events already pending, without waiting for more.
    void GetEvents();

    // What Cancel does (stops the exchange under way); runs once per
    // SetCancelAction, from the event handling a wait dispatches.
    void SetCancelAction(std::function<void()> action);
    // Cancel was chosen since the action was set.
    bool Cancelled() const { return mCancelled; }
    QString GetDescription() { return mDescription.CopyText(); }

private:
    void DoCancel();
    bool CancelShown() const;

    const Bundle& mBundle;
    bool mCancelled = false;
    std::function<void()> mCancelAction;
    CarbonControl mDescription;
    CarbonControl mCancelButton;
    CarbonControl mProgressBar;
};
