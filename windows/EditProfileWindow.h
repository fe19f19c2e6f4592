// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "profile/ZanType.h"
#include "toolkit/CarbonControl.h"
#include "toolkit/CarbonControlPreferences.h"
#include "toolkit/CarbonEditText.h"
#include "toolkit/CarbonHelpButton.h"
#include "toolkit/CarbonModalDialog.h"
#include "toolkit/CarbonPopup.h"
#include "toolkit/CarbonRadioButtons.h"
#include "toolkit/CarbonScroller.h"

#include <array>
#include <memory>
#include <set>
#include <utility>

class Bundle;
class ColorProfile;
class ProfileList;

// The dialog of the add flow: what was read from the local file, the kind it
// goes in as (only the kinds the profile fits), its number, picked from pages
// of twelve buttons on which the numbers the printer already uses for that
// kind are bold and underlined, and a comment of at most kCommentLimit characters.
//
// The opener creates it over its window, runs it with RunCarbonModalDialog
// (again after a number collision, with that number blocked) and destroys it;
// the destructor saves the position. The profile list is shared with the
// connection and stays valid while the dialog holds it.
class EditProfileWindow : public CarbonModalDialog, public CarbonControlPreferences {
public:
    static constexpr uint32_t kButtonsPerPage = 12;

    EditProfileWindow(const Bundle& bundle, const QString& nibName, const QString& windowName, QWidget* parentWindow);
    ~EditProfileWindow() override;

    OSStatus HandleItemHit(QWidget* control, ControlID id, int16_t part) override;
    bool HandleCommand(uint32_t command) override;
    bool CanCloseOK() override;
    // Reads "ProfileWindowTop"/"ProfileWindowLeft"; the dialog opens over its
    // parent all the same, so nothing calls it at construction.
    void LoadPreferences() override;
    bool SavePreferences() override;

    // The printer's current listing; null counts every number as free.
    // Takes effect at the next SetProfileInfo or UpdateProfileIDList.
    void SetProfileList(std::shared_ptr<const ProfileList> list);
    void SetProfileInfo(const ColorProfile& profile);
    void SetPrinterName(const QString& name);
    void SetAllowPrinterSelection(bool allow);
    void SetComments(const QString& text);
    QString GetComments();
    ZanType GetProfileType();
    // The number of the selected button; with none selected on the shown
    // page, the number the dialog keeps as chosen.
    uint16_t GetProfileID();
    // first number + b, b counting buttons from 0.
    uint16_t GetProfileIDFromButtonID(uint32_t b) const;
    // Selects the button showing n when it is on the shown page.
    void SetProfileID(uint32_t n);
    // Marks n as used for the kind in the menu (also after a kind change)
    // and moves the chosen number off it.
    void BlockProfileID(uint32_t n);
    void UpdateProfileIDList();
    void UpdateProfileIDButtons();

    // For tests and the window: the state the algorithms keep.
    uint32_t GetFirstNumber() const { return mFirstNumber; }
    uint32_t GetChosenNumber() const { return mChosenNumber; }
    uint32_t GetMaximumNumber() const { return mMaximumNumber; }
    bool IsNumberUsed(uint32_t n) const { return n < mUsed.size() && mUsed[n] != 0; }

private:
    void ShowPage(uint32_t page);
    // Kinds the menu offers for a profile of that derived kind.
    void RestrictKinds(ZanType derived);

    CarbonEditText mComment;
    CarbonPopup mKindMenu;
    CarbonScroller mPageScroller;
    std::array<CarbonControl, kButtonsPerPage> mNumberButtons;
    CarbonRadioButtons mNumberGroup;
    CarbonControl mPageLabel;
    CarbonControl mPrinterName;
    CarbonControl mChangePrinter;
    CarbonHelpButton mHelpButton;
    CarbonControl mFileName, mDate, mDescription, mCopyright, mColorSpace, mDeviceClass, mSize;

    uint32_t mFirstNumber = 1;
    std::shared_ptr<const ProfileList> mProfileList;
    std::array<uint8_t, 256> mUsed {};
    std::set<std::pair<ZanType, uint32_t>> mBlocked;
    uint32_t mChosenNumber = 1;
    uint32_t mMaximumNumber = 0;
};
