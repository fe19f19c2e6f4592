// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "toolkit/CarbonBaseWindow.h"
#include "toolkit/CarbonControl.h"
#include "toolkit/CarbonEditText.h"
#include "toolkit/CarbonHelpButton.h"
#include "toolkit/CarbonPopup.h"
#include "toolkit/CarbonRadioButtons.h"
#include "toolkit/CarbonScroller.h"
#include "toolkit/CarbonTabs.h"
#include "toolkit/CarbonTextBrowser.h"

#include <QStringList>
#include <memory>

class Bundle;
class GalleryProfileBrowser;

// One window holding every control wrapper of the toolkit, filled with
// sample data, so that a person can see and try them: tessel-gallery shows
// it, GalleryTest checks that it is whole.
class GalleryWindow final : public CarbonBaseWindow {
public:
    // uiBundle holds Gallery.ui and GalleryDialog.ui; help pages, strings and
    // the progress window come from the main bundle.
    explicit GalleryWindow(const Bundle& uiBundle);
    ~GalleryWindow() override;

    bool HandleCommand(uint32_t command) override;
    OSStatus HandleItemHit(QWidget* control, ControlID id, int16_t part) override;

    // The controls the interface file should hold but does not.
    QStringList MissingControls() const;

    CarbonTabs& Tabs() { return mTabs; }
    CarbonTextBrowser& Printers() { return *mPrinters; }
    CarbonDataBrowser& Profiles();

private:
    void ShowStatus(const QString& text);
    void ShowAlert();
    void RunDialog();
    void ShowProgress();

    const Bundle& mUiBundle;
    CarbonControl mPath;
    CarbonEditText mAddress;
    CarbonEditText mNumber;
    CarbonControl mEcho;
    CarbonPopup mKind;
    CarbonRadioButtons mPrinterType;
    CarbonControl mRGBFilter;
    CarbonScroller mPages;
    CarbonControl mPage;
    CarbonControl mProgress;
    CarbonHelpButton mHelp;
    CarbonTabs mTabs;
    CarbonControl mStatus;
    std::unique_ptr<CarbonTextBrowser> mPrinters;
    std::unique_ptr<GalleryProfileBrowser> mProfiles;
    // The progress window while it shows; the gallery owns it.
    std::unique_ptr<CarbonWindow> mProgressWindow;
};
