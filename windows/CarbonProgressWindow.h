#pragma once

#include "toolkit/CarbonBaseWindow.h"
#include "toolkit/CarbonControl.h"
#include "toolkit/CarbonControlPreferences.h"

class Bundle;

// The one progress window of the application: a status text, a progress bar
// and a Cancel button that nothing shows. It is application-modal while
// shown, so that a person cannot start a second printer exchange from
// another window while one waits; painting goes on. Its position is kept in
// "ProgressWindowTop" / "ProgressWindowLeft".
class CarbonProgressWindow final : public CarbonBaseWindow, public CarbonControlPreferences {
public:
    CarbonProgressWindow(const Bundle& bundle, const QString& nibName, const QString& windowName);
    ~CarbonProgressWindow() override;

    // Only a reset of progress reporting takes the window away; its owner
    // destroys it.
    void Close() override;
    OSStatus HandleItemHit(QWidget* control, ControlID id, int16_t part) override;
    void LoadPreferences() override;
    bool SavePreferences() override;

    // The localised string for text; a text that is no key shows as it is.
    void SetDescription(const QString& text);
    // A negative maximum makes the bar indeterminate.
    void SetProgressMax(int16_t maximum, bool showCancel);
    void SetProgressValue(int16_t value);
    // Dispatches the events already pending, without waiting for more.
    void GetEvents();

    bool Cancelled() const { return mCancelled; }
    QString GetDescription() { return mDescription.CopyText(); }

private:
    const Bundle& mBundle;
    bool mCancelled = false;
    CarbonControl mDescription;
    CarbonControl mCancelButton;
    CarbonControl mProgressBar;
};
