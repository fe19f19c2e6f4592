// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "toolkit/CarbonControl.h"

class Bundle;

// A button that opens one page of the help book: an HTML file in the "help"
// folder of the window's resource folder, shown by the desktop's browser.
// A page that is missing or cannot be shown raises "NoHelpError". The hit
// goes on to the window afterwards.
class CarbonHelpButton : public CarbonControl {
public:
    CarbonHelpButton(CarbonWindow* window, uint32_t signature, int32_t number);
    ~CarbonHelpButton() override;

    OSStatus HandleItemHit(QWidget* control, ControlID id, int16_t part) override;

    // The help book's name; the application sets it once at start.
    static void SetHelpBookName(const QString& name);
    static const QString& GetHelpBookName();
    // The page's file name inside the help folder, e.g. "chooser.html".
    virtual void SetHelpPageName(const QString& name);
    const QString& GetHelpPageName() const { return mHelpPageName; }
    virtual void Initialize();

    // Opens page of the help book in bundle; false when that failed (and
    // after the alert has been shown). The desktop's opener finding no
    // browser raises the alert later, when it ends.
    static bool GotoPage(const Bundle& bundle, const QString& page);

private:
    QString mHelpPageName;
    static inline QString sHelpBookName;
};
