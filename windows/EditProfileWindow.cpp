// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/EditProfileWindow.h"

#include "base/Bundle.h"
#include "base/FourCharCode.h"
#include "base/TesselInfo.h"
#include "printer/workflow/ProfileWorkflow.h"
#include "profile/ColorProfile.h"
#include "profile/PrinterText.h"
#include "profile/ProfileList.h"
#include "profile/ProfileRules.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

namespace {

// Asks under which kind, number and comment a profile is to be stored, and keeps the choice for
// the opener to read. Everything about the number hangs on the kind in the menu:
// UpdateProfileIDList rebuilds the used flags for that kind, picks a number and turns to its page,
// and UpdateProfileIDButtons then draws that page, so the two run in this order. The chosen number
// is kept apart from the selected button, because the page in view need not contain it.
// BlockProfileID adds numbers that stay used even when the flags are rebuilt.
constexpr uint32_t kComment = FourCharCode("comm");
constexpr uint32_t kKindMenu = FourCharCode("prtp");
constexpr uint32_t kPageScroller = FourCharCode("prsc");
constexpr uint32_t kNumberButton = FourCharCode("prid");
constexpr int16_t kBoldUnderlined = 1 | 4;
constexpr int16_t kSmallSystemFont = 2;

// Item of the kind menu for a kind (item = kind + 1).
int16_t ItemOfKind(ZanType kind) { return static_cast<int16_t>(kind) + 1; }

} // namespace

// CarbonModalDialog is the first base, so GetWindowRef() already works when it is passed to the
// second one.
EditProfileWindow::EditProfileWindow(const Bundle& bundle, const QString& nibName, const QString& windowName,
                                     QWidget* parentWindow)
    : CarbonModalDialog(bundle, nibName, windowName, parentWindow), CarbonControlPreferences(bundle, GetWindowRef()),
      mComment(this, kComment, 0), mKindMenu(this, kKindMenu, 0), mPageScroller(this, kPageScroller, 0),
      mPageLabel(this, FourCharCode("prpg"), 0), mPrinterName(this, FourCharCode("info"), 0),
      mChangePrinter(this, FourCharCode("chgp"), 0), mHelpButton(this, FourCharCode("help"), 0),
      mFileName(this, FourCharCode("name"), 0), mDate(this, FourCharCode("date"), 0),
      mDescription(this, FourCharCode("desc"), 0), mCopyright(this, FourCharCode("copy"), 0),
      mColorSpace(this, FourCharCode("spac"), 0), mDeviceClass(this, FourCharCode("clas"), 0),
      mSize(this, FourCharCode("size"), 0)
{
    mComment.SetMaxCharacters(kCommentLimit);
    if (QWidget* field = mComment.GetControlRef())
        field->setFocus(Qt::OtherFocusReason);

    mPageScroller.SetMinValue(1);
    mPageScroller.SetValue(1);
    // With a maximum of 30, (30 + 11) / 12 gives 3 pages; the third shows 25 to 36, with 31 to 36
    // disabled.
    mMaximumNumber = std::min<uint32_t>(TesselInfo::GetProfileIDMax(&bundle), kHighestProfileID);
    // Enough pages to reach the maximum: a last page that is not full shows
    // its numbers above the maximum disabled.
    if (mMaximumNumber <= kButtonsPerPage)
        mPageScroller.Hide();
    else
        mPageScroller.SetMaxValue(static_cast<int16_t>((mMaximumNumber + kButtonsPerPage - 1) / kButtonsPerPage));
    mChangePrinter.Hide();

    for (uint32_t b = 0; b < kButtonsPerPage; ++b) {
        // The twelve buttons share one signature and differ by an id from 1 to 12. They join the
        // group in the same order, so the group's value, the id and b + 1 all mean the same
        // button.
        mNumberButtons[b] = CarbonControl(this, kNumberButton, static_cast<int32_t>(b + 1));
        mNumberGroup.AddControl(mNumberButtons[b]);
    }

    TesselInfo info(&bundle);
    // Appended in the order of the enumeration, which ItemOfKind and the switch in GetProfileType
    // both count on.
    for (int kind = kZanTypeRGB; kind <= kZanTypeCMYKLink; ++kind)
        mKindMenu.AppendItem(info.GetProfileType(kind));

    mHelpButton.SetHelpPageName(info.GetHelpName(3));

    // The standard buttons carry no command of their own: they send OK and
    // Cancel as a menu item would, and Return presses OK.
    if (auto* box = GetWindowRef() ? GetWindowRef()->findChild<QDialogButtonBox*>() : nullptr) {
        if (QPushButton* ok = box->button(QDialogButtonBox::Ok))
            ok->setDefault(true);
        // The box is also the context object, so the connection ends with it.
        QObject::connect(box, &QDialogButtonBox::accepted, box, [this] { SendCommandToWindow(this, kHICommandOK); });
        QObject::connect(box, &QDialogButtonBox::rejected, box,
                         [this] { SendCommandToWindow(this, kHICommandCancel); });
    }
    Reposition(parentWindow, kWindowAlertPositionOnParentWindow);
    // No profile list is set yet, so this starts at number 1 on the first page.
    UpdateProfileIDList();
    UpdateProfileIDButtons();
}

// Saves here, while the window still exists; the base classes are destroyed after this body.
EditProfileWindow::~EditProfileWindow() { SavePreferences(); }

void EditProfileWindow::LoadPreferences()
{
    LoadWindowPreferences(QStringLiteral("ProfileWindowTop"), QStringLiteral("ProfileWindowLeft"));
}

bool EditProfileWindow::SavePreferences()
{
    if (!GetWindowRef())
        return false;
    SaveWindowPreferences(QStringLiteral("ProfileWindowTop"), QStringLiteral("ProfileWindowLeft"));
    return SynchronizePrefs();
}

bool EditProfileWindow::CanCloseOK() { return true; }

bool EditProfileWindow::HandleCommand(uint32_t command)
{
    // Typing in the comment sends the field's signature; nothing to do.
    if (command == kComment)
        return true;
    return CarbonModalDialog::HandleCommand(command);
}

void EditProfileWindow::SetProfileList(std::shared_ptr<const ProfileList> list) { mProfileList = std::move(list); }

void EditProfileWindow::SetProfileInfo(const ColorProfile& profile)
{
    mFileName.SetText(profile.GetFileName());
    mDate.SetText(profile.GetDate());
    mDescription.SetText(ShownText(profile.GetDescription()));
    mCopyright.SetText(ShownText(profile.GetCopyright()));
    mColorSpace.SetText(profile.GetColorSpace());
    mDeviceClass.SetText(profile.GetDeviceClass());
    // The size replaces "%d" as plain text; a label without it is shown unchanged.
    QString size = TesselInfo(GetBundle()).GetLabel(7);
    size.replace(QLatin1String("%d"), QString::number(profile.GetSize()));
    mSize.SetText(size);

    // The kind must be in the menu before UpdateProfileIDList runs, since that reads it back from
    // there to decide which numbers are used.
    const ProfileProposal proposal = ProfileWorkflow::Propose(profile, nullptr);
    mKindMenu.SetValue(ItemOfKind(proposal.kind));
    RestrictKinds(proposal.kind);

    UpdateProfileIDList();
    UpdateProfileIDButtons();
    SetComments(proposal.comment);
}

void EditProfileWindow::RestrictKinds(ZanType derived)
{
    // Unsuitable kinds are disabled rather than removed, so the item numbers of the others do not
    // shift.
    const std::vector<ZanType> offered = ProfileWorkflow::OfferedKinds(derived);
    for (int kind = kZanTypeRGB; kind <= kZanTypeCMYKLink; ++kind) {
        if (std::find(offered.begin(), offered.end(), ZanType(kind)) != offered.end())
            mKindMenu.EnableItem(ItemOfKind(ZanType(kind)));
        else
            mKindMenu.DisableItem(ItemOfKind(ZanType(kind)));
    }
}

void EditProfileWindow::SetPrinterName(const QString& name) { mPrinterName.SetText(name); }

void EditProfileWindow::SetAllowPrinterSelection(bool allow)
{
    if (allow)
        mChangePrinter.Show();
    else
        mChangePrinter.Hide();
}

void EditProfileWindow::SetComments(const QString& text)
{
    mComment.SetText(text);
    // A long comment reads from its start.
    if (auto* field = mComment.As<QLineEdit>())
        field->setCursorPosition(0);
}

QString EditProfileWindow::GetComments() { return mComment.CopyText(); }

ZanType EditProfileWindow::GetProfileType()
{
    // The default covers item 1 and also a menu with no valid choice.
    switch (mKindMenu.GetValue()) {
    case 2: return kZanTypePrinter;
    case 3: return kZanTypeCMYKSim;
    case 4: return kZanTypeCMYKLink;
    default: return kZanTypeRGB;
    }
}

uint16_t EditProfileWindow::GetProfileID()
{
    // On the page that starts at 13, button 5 gives 13 + 4 = 17.
    const int32_t button = mNumberGroup.GetValue();
    if (button >= 1 && button <= int32_t(kButtonsPerPage))
        return GetProfileIDFromButtonID(uint32_t(button - 1));
    // The user turned to another page, or a blocked number moved the choice
    // off this one: the number they chose is still the one kept.
    return static_cast<uint16_t>(mChosenNumber);
}

uint16_t EditProfileWindow::GetProfileIDFromButtonID(uint32_t b) const
{
    return static_cast<uint16_t>(mFirstNumber + b);
}

void EditProfileWindow::SetProfileID(uint32_t n)
{
    // A number on another page leaves the group as it is; it does not turn the page.
    if (n >= mFirstNumber && n < mFirstNumber + kButtonsPerPage)
        mNumberGroup.SetValue(n - mFirstNumber + 1);
}

void EditProfileWindow::ShowPage(uint32_t page)
{
    // Page 1 starts at 1, page 2 at 13, page 3 at 25. The page must be at least 1, as 0 would wrap
    // around in unsigned arithmetic.
    mFirstNumber = kButtonsPerPage * (page - 1) + 1;
    mPageScroller.SetValue(static_cast<int32_t>(page));
}

void EditProfileWindow::UpdateProfileIDList()
{
    const ZanType kind = GetProfileType();
    // Starts from nothing, because flags left from another kind would mark the wrong numbers.
    mUsed.fill(0);
    if (mProfileList) {
        const ProfileList::IDFlags used = mProfileList->GetProfileIDList(kind);
        for (uint32_t n = 1; n <= kHighestProfileID && n < used.size(); ++n)
            mUsed[n] = used[n];
    }
    // Refilling the flags has dropped the blocked numbers, so those of this kind are marked again.
    for (const auto& [blockedKind, n] : mBlocked) {
        if (blockedKind == kind)
            mUsed[n] = 1;
    }
    mChosenNumber = mProfileList ? ProposedProfileID(mUsed, mMaximumNumber) : 1;
    // Number 24 gives 23 / 12 + 1 = page 2, and number 25 gives 24 / 12 + 1 = page 3.
    ShowPage((mChosenNumber - 1) / kButtonsPerPage + 1);
}

void EditProfileWindow::UpdateProfileIDButtons()
{
    const Bundle& bundle = GetBundle() ? *GetBundle() : Bundle::Main();
    for (uint32_t b = 0; b < kButtonsPerPage; ++b) {
        CarbonControl& button = mNumberButtons[b];
        const uint32_t n = mFirstNumber + b;
        const bool used = IsNumberUsed(n);
        button.SetTextFont(kSmallSystemFont);
        button.SetTextStyle(used ? kBoldUnderlined : 0);
        button.SetTitle(n);
        // Each button is switched off first; SetProfileID below switches one on only if the chosen
        // number is on this page.
        button.SetValue(0);
        // A last page that is not full: its numbers past the maximum do not exist.
        if (n <= mMaximumNumber)
            button.Enable();
        else
            button.Disable();
        if (QWidget* widget = button.GetControlRef()) {
            // Font style alone says nothing to a screen reader, so a used number carries the tip
            // in its accessible name too.
            const QString tip = used ? bundle.CopyLocalizedString(QStringLiteral("NumberUsedTip")) : QString();
            widget->setToolTip(tip);
            widget->setAccessibleName(used ? QStringLiteral("%1, %2").arg(n).arg(tip) : QString::number(n));
        }
    }
    SetProfileID(mChosenNumber);

    // The page says which numbers it shows, on screen and to a screen reader.
    const uint32_t last = std::min(mFirstNumber + kButtonsPerPage - 1, std::max(mMaximumNumber, mFirstNumber));
    // With a maximum of 30, the page from 25 reads 25 to 30, not 36. The end never falls below the
    // first number.
    const QString page = bundle.CopyLocalizedString(QStringLiteral("NumberPagesName")).arg(mFirstNumber).arg(last);
    mPageLabel.SetText(page);
    if (QWidget* scroller = mPageScroller.GetControlRef())
        scroller->setAccessibleName(page);
}

void EditProfileWindow::BlockProfileID(uint32_t n)
{
    // This check also protects UpdateProfileIDList, which later indexes mUsed with the stored
    // numbers without testing them.
    if (n == 0 || n >= mUsed.size())
        return;
    mUsed[n] = 1;
    // Stored with the kind now in the menu, so the same number stays free for other kinds.
    // Blocking it twice changes nothing.
    mBlocked.insert({GetProfileType(), n});
    // The page is not turned. If the new number lies elsewhere, no button is selected and
    // GetProfileID returns the kept number.
    if (n == mChosenNumber)
        mChosenNumber = ProposedProfileID(mUsed, mMaximumNumber);
    UpdateProfileIDButtons();
}

OSStatus EditProfileWindow::HandleItemHit(QWidget* control, ControlID id, int16_t part)
{
    if (id.signature == kPageScroller) {
        // Same result as ShowPage: page 3 gives 36 - 11 = 25. The lower bound of 1 keeps the
        // subtraction from wrapping. The chosen number stays, so paging back shows it selected
        // again.
        mFirstNumber = kButtonsPerPage * static_cast<uint32_t>(std::max(1, mPageScroller.GetValue())) - 11;
        UpdateProfileIDButtons();
    } else if (id.signature == kKindMenu) {
        // Used numbers differ by kind, so a new number is proposed and the number picked before is
        // given up.
        UpdateProfileIDList();
        UpdateProfileIDButtons();
    } else if (id.signature == kNumberButton && id.id >= 1 && id.id <= int32_t(kButtonsPerPage)) {
        mNumberGroup.SetValue(id);
        // Remembered at once, so that the choice survives turning the page: id 5 on the page from
        // 13 keeps 17.
        mChosenNumber = mFirstNumber + static_cast<uint32_t>(id.id) - 1;
    }
    // The base class gets the hit too, after the state here is up to date.
    return CarbonModalDialog::HandleItemHit(control, id, part);
}
