// SPDX-License-Identifier: GPL-3.0-or-later
#include "Gallery.h"

#include "base/Bundle.h"
#include "toolkit/CarbonAlert.h"
#include "toolkit/CarbonModalDialog.h"
#include "toolkit/CarbonTextBrowserStorage.h"

#ifdef TESSEL_GALLERY_PROGRESS
#include "windows/CarbonProgressWindow.h"
#endif

#include <QLineEdit>
#include <QTimer>
#include <vector>

namespace {

// Builds a window from an interface resource, fills its controls with sample data and echoes what
// the user does on a status line. Two storages feed the list browsers: one adds plain text rows,
// the other adds pointers to its own records and turns them back into column text when asked.
// Button and selection commands arrive in HandleCommand, which opens the alert, the dialog or the
// progress window, or just names the command. Control hits arrive in HandleItemHit, which keeps
// dependent controls in step. The constructor must attach a storage to its browser before rows are
// added, because the storages add them through their owner.
const uint32_t kType = FourCharCode("type");
const uint32_t kID = FourCharCode("prID");
const uint32_t kName = FourCharCode("name");
const uint32_t kComment = FourCharCode("pcom");

// Printers as discovery would list them; one name carries markup, which the
// list must show as it is.
class GalleryPrinterStorage final : public CarbonTextBrowserStorage {
public:
    void SynchronizeOwner() override
    {
        const DataBrowserItemID first = AddText(QStringLiteral("Zan Color 7100 (192.168.1.20)"));
        AddText(QStringLiteral("ZAN Printer 540 (192.168.1.31)"));
        AddText(QStringLiteral("Zan Color <b>Proof</b> & Co (10.0.0.7)"));
        AddText(QStringLiteral("zan color 3300 (printer-3.local)"));
        // AddText can fail to yield a row, so the selection is set only when the first one has a
        // real ID.
        if (first != kDataBrowserNoItem)
            mOwner->SetSelectedItem(first);
    }
};

// The number is kept as text, so sorting by it needs the numeric option set in
// GalleryProfileBrowser::Compare.
struct SampleProfile {
    QString kind;
    QString number;
    QString fileName;
    QString comment;
};

class GalleryProfileStorage final : public CarbonDataBrowserStorage {
public:
    GalleryProfileStorage()
        : mProfiles {
            {QStringLiteral("RGB source"), QStringLiteral("10"), QStringLiteral("R010.icc"),
             QStringLiteral("Studio monitor, D65")},
            {QStringLiteral("RGB source"), QStringLiteral("2"), QStringLiteral("R002.icc"),
             QStringLiteral("sRGB IEC61966-2.1")},
            {QStringLiteral("Printer"), QStringLiteral("9"), QStringLiteral("P009.icc"),
             QStringLiteral("Matte paper, 1200 dpi")},
            {QStringLiteral("CMYK simulation"), QStringLiteral("1"), QStringLiteral("S001.icc"),
             QStringLiteral("Coated FOGRA39")},
            {QStringLiteral("CMYK device link"), QStringLiteral("3"), QStringLiteral("L003.icc"),
             QStringLiteral("<i>not</i> markup")},
        }
    {
    }
    void SynchronizeOwner() override
    {
        // Each row's ID is the address of its record. The loop must go by reference: with a copy,
        // every ID would point at a loop variable that is already gone.
        for (SampleProfile& profile : mProfiles)
            mOwner->AddItem(reinterpret_cast<DataBrowserItemID>(&profile));
    }
    // Reverses the cast made in SynchronizeOwner, without a check, so the item must be an ID
    // handed out there. A property outside the four columns gives nullopt, which Compare treats as
    // not comparable.
    std::optional<QString> GetString(DataBrowserItemID item, DataBrowserPropertyID property) override
    {
        const auto* profile = reinterpret_cast<const SampleProfile*>(item);
        if (property == kType)
            return profile->kind;
        if (property == kID)
            return profile->number;
        if (property == kName)
            return profile->fileName;
        if (property == kComment)
            return profile->comment;
        return std::nullopt;
    }
    // The rows belong to the storage's sample list.
    void RemoveItem(DataBrowserItemID) override {}

private:
    // Filled once by the constructor and not resized afterwards. Growing or reordering it while
    // rows exist would leave their IDs pointing at the wrong record or at freed memory.
    std::vector<SampleProfile> mProfiles;
};

// A dialog whose OK needs a comment.
class GalleryDialog final : public CarbonModalDialog {
public:
    GalleryDialog(const Bundle& bundle, QWidget* parent)
        : CarbonModalDialog(bundle, QStringLiteral("GalleryDialog"), QStringLiteral("GalleryDialog"), parent),
          mComment(this, FourCharCode("comm"), 0)
    {
        mComment.SetMaxCharacters(255);
    }
    // The text is trimmed before the test, so a comment of three spaces counts as empty: the error
    // shows and false refuses the OK.
    bool CanCloseOK() override
    {
        if (!mComment.CopyText().trimmed().isEmpty())
            return true;
        CarbonAlert::ErrorDialog(QStringLiteral("InvalidAddress"), QStringLiteral("InvalidAddressDesc"));
        return false;
    }
    // Returns the text untrimmed, so spaces around an accepted comment are kept.
    QString Comment() { return mComment.CopyText(); }

private:
    CarbonEditText mComment;
};

} // namespace

// Stands outside the unnamed namespace because the header declares this class at global scope for
// its unique_ptr member; inside, it would be a different type.
class GalleryProfileBrowser final : public CarbonDataBrowser {
public:
    using CarbonDataBrowser::CarbonDataBrowser;

    void FinishCreateSelf() override
    {
        CarbonDataBrowser::FinishCreateSelf();
        LoadPreferences();
    }
    uint32_t GetColumnType(DataBrowserPropertyID) override { return kDataBrowserTextType; }
    // Selecting and deselecting send the same command, which GalleryWindow::HandleCommand shows on
    // the status line.
    void ItemSelected(DataBrowserItemID) override { SendCommandToWindow(GetWindow(), FourCharCode("BRSL")); }
    void ItemDeselected(DataBrowserItemID) override { SendCommandToWindow(GetWindow(), FourCharCode("BRSL")); }
    void ItemDoubleClicked(DataBrowserItemID) override {}
    // Passes the removal on to the storage; GalleryProfileStorage ignores it, so the sample list
    // stays whole.
    void ItemDeleted(DataBrowserItemID item) override
    {
        if (mStorage)
            mStorage->RemoveItem(item);
    }
    bool HasComparisonCallback() override { return true; }
    // A strict "a comes before b": equal texts give false in both directions, and so does a
    // missing text, which leaves such rows tied.
    bool Compare(DataBrowserItemID a, DataBrowserItemID b, DataBrowserPropertyID property) override
    {
        const auto first = GetString(a, property);
        const auto second = GetString(b, property);
        if (!first || !second)
            return false;
        uint32_t options = kCompareLocalized | kCompareCaseInsensitive;
        // Compared as text, "10" would come before "2"; compared as numbers, 2 comes first.
        if (property == kID)
            options |= kCompareNumerically;
        return CompareStrings(*first, *second, options) < 0;
    }
    void LoadPreferences() override
    {
        SetColumnWidthFromPrefs(kType, QStringLiteral("GalleryTypeWidth"), 120);
        SetColumnWidthFromPrefs(kID, QStringLiteral("GalleryIDWidth"), 40);
        SetColumnWidthFromPrefs(kName, QStringLiteral("GalleryNameWidth"), 80);
        SetColumnWidthFromPrefs(kComment, QStringLiteral("GalleryCommentWidth"), 160);
    }
    // Reports success without writing anything.
    bool SavePreferences() override { return true; }
};

// The bundle is kept by reference because RunDialog needs it later, so it must outlive the window.
GalleryWindow::GalleryWindow(const Bundle& uiBundle)
    : CarbonBaseWindow(uiBundle, QStringLiteral("Gallery"), QStringLiteral("GalleryWindow")), mUiBundle(uiBundle),
      mPath(this, FourCharCode("path"), 0), mAddress(this, FourCharCode("addr"), 0),
      mNumber(this, FourCharCode("numb"), 0), mEcho(this, FourCharCode("echo"), 0),
      mKind(this, FourCharCode("prtp"), 0), mRGBFilter(this, FourCharCode("fRGB"), 0),
      mPages(this, FourCharCode("prsc"), 0), mPage(this, FourCharCode("page"), 0),
      mProgress(this, FourCharCode("prog"), 0), mHelp(this, FourCharCode("help"), 0),
      mTabs(this, FourCharCode("tabs"), {QString(), QStringLiteral("Profiles")}), mStatus(this, FourCharCode("stat"), 0)
{
    mPath.SetTextWithTruncation(
        QStringLiteral("/home/user/Documents/Colour/Profiles/Studio monitor calibrated on Tuesday.icc"));
    mAddress.SetMaxCharacters(15);
    mAddress.SetText(QStringLiteral("192.168.1.20"));
    mNumber.SetValue(251);
    // Reads the number back from its field instead of repeating the literal, the same step
    // HandleCommand takes on 'numb'.
    mEcho.SetText(mNumber.GetValue());

    mKind.AppendItem(QStringLiteral("RGB source"));
    mKind.AppendItem(QStringLiteral("Printer"));
    mKind.AppendItem(QStringLiteral("CMYK simulation"));
    mKind.AppendItem(QStringLiteral("CMYK device link"));
    // Positions count from one, so this picks "Printer", and the disabled item 4 is "CMYK device
    // link", the last of the four.
    mKind.SetValue(2);
    mKind.DisableItem(4);

    // The radio buttons share one signature and differ only in their number, 1 to 3;
    // MissingControls looks them up by the same IDs.
    for (int32_t number = 1; number <= 3; ++number)
        mPrinterType.AddControl(CarbonControl(this, FourCharCode("radi"), number));
    mPrinterType.SetValue(2u);
    mRGBFilter.SetValue(1);

    // The page text below is set by hand to match this value; later hits on the scroller rebuild
    // it in HandleItemHit.
    mPages.SetValue(3);
    mPage.SetText(QStringLiteral("Page 3 of 8"));
    mProgress.SetValue(40);
    mHelp.SetHelpPageName(QStringLiteral("index.html"));

    mPrinters = std::make_unique<CarbonTextBrowser>(this, FourCharCode("rend"), 0);
    mPrinters->FinishCreateSelf();
    mPrinters->SetStorage(new GalleryPrinterStorage, true);
    mPrinters->Refresh();

    mProfiles = std::make_unique<GalleryProfileBrowser>(this, FourCharCode("prfl"), 0);
    mProfiles->FinishCreateSelf();
    mProfiles->SetStorage(new GalleryProfileStorage, true);
    // Adds the rows through the storage's owner, so it has to follow SetStorage.
    mProfiles->GetStorage()->SynchronizeOwner();

    ShowStatus(QStringLiteral("Commands and hits appear here."));
}

// Defined here, where GalleryProfileBrowser is complete, since the unique_ptr must be able to
// delete it.
GalleryWindow::~GalleryWindow() = default;

// Also needs the complete class, to convert it to its base.
CarbonDataBrowser& GalleryWindow::Profiles() { return *mProfiles; }

// Returns the signatures of controls that did not resolve, or an empty list when the interface is
// whole.
QStringList GalleryWindow::MissingControls() const
{
    QStringList missing;
    const CarbonControl* controls[] = {&mPath,      &mAddress, &mNumber,        &mEcho,         &mKind,
                                       &mRGBFilter, &mPages,   &mPage,          &mProgress,     &mHelp,
                                       &mTabs,      &mStatus,  mPrinters.get(), mProfiles.get()};
    for (const CarbonControl* control : controls) {
        if (!control->IsValid())
            missing.append(FourCharCodeToString(control->GetID().signature));
    }
    // The radio buttons are grouped in mPrinterType and so are not in the array above; each is
    // looked up by ID, and a missing second one is reported as "radi 2".
    for (int32_t number = 1; number <= 3; ++number) {
        if (!FindControl(ControlID {FourCharCode("radi"), number}))
            missing.append(QStringLiteral("radi %1").arg(number));
    }
    return missing;
}

void GalleryWindow::ShowStatus(const QString& text) { mStatus.SetText(text); }

bool GalleryWindow::HandleCommand(uint32_t command)
{
    if (command == FourCharCode("alrt")) {
        ShowAlert();
        return true;
    }
    if (command == FourCharCode("dlog")) {
        RunDialog();
        return true;
    }
    if (command == FourCharCode("prgs")) {
        ShowProgress();
        return true;
    }
    // No return here: 'numb' first updates the echo, then goes on to the test below, which reports
    // it like the others.
    if (command == FourCharCode("numb"))
        mEcho.SetText(mNumber.GetValue());
    if (command == FourCharCode("TBsl") || command == FourCharCode("TBus") || command == FourCharCode("TBdc")
        || command == FourCharCode("TBdl") || command == FourCharCode("BRSL") || command == FourCharCode("addr")
        || command == FourCharCode("numb")) {
        ShowStatus(QStringLiteral("Last command: '%1'").arg(FourCharCodeToString(command)));
        return true;
    }
    // Commands not dealt with above go to the base class.
    return CarbonBaseWindow::HandleCommand(command);
}

// Returns "not handled" in every case, so the hit is observed here without being claimed.
OSStatus GalleryWindow::HandleItemHit(QWidget*, ControlID id, int16_t part)
{
    // The text follows the scroller's current value: at 4 it reads "Page 4 of 8".
    if (id.signature == FourCharCode("prsc"))
        mPage.SetText(QStringLiteral("Page %1 of 8").arg(mPages.GetValue()));
    // Passes the ID of the button that was hit to the group, which makes it the chosen one.
    if (id.signature == FourCharCode("radi"))
        mPrinterType.SetValue(id);
    ShowStatus(
        QStringLiteral("Last hit: '%1' %2, part %3").arg(FourCharCodeToString(id.signature)).arg(id.id).arg(part));
    return kEventNotHandledErr;
}

void GalleryWindow::ShowAlert()
{
    CarbonAlert alert(CarbonAlert::kAlertCautionAlert, QStringLiteral("ProfileIDCollisionError"),
                      QStringLiteral("ProfileIDCollisionDesc"));
    alert.SetDefaultButtonText(QStringLiteral("ProfileIDCollisionOK"));
    alert.SetCancelButtonText(CarbonAlert::ButtonText::Standard());
    alert.SetOtherButtonText(CarbonAlert::ButtonText::Text(QStringLiteral("Later")));
    // Show runs while the message is being built, so the status line changes only after the alert
    // is answered.
    ShowStatus(QStringLiteral("Alert answered with button %1").arg(alert.Show()));
}

void GalleryWindow::RunDialog()
{
    GalleryDialog dialog(mUiBundle, GetWindowRef());
    dialog.Show();
    // The result is true for cancel, not for OK. The comment is read below only after an accepted
    // run, while the dialog object still exists.
    const bool cancelled = CarbonModalDialog::RunCarbonModalDialog(&dialog);
    dialog.Hide();
    ShowStatus(cancelled ? QStringLiteral("Dialog cancelled")
                         : QStringLiteral("Dialog accepted: %1").arg(dialog.Comment()));
}

void GalleryWindow::ShowProgress()
{
#ifdef TESSEL_GALLERY_PROGRESS
    // Modal while shown, as during a printer exchange; it goes by itself, or
    // with the gallery when that closes first.
    auto progress = std::make_unique<CarbonProgressWindow>(Bundle::Main(), QStringLiteral("Progress"),
                                                           QStringLiteral("ProgressDialog"));
    progress->SetDescription(QStringLiteral("ProgressUploadingProfile"));
    progress->SetProgressMax(100, false);
    progress->SetProgressValue(60);
    progress->Show();
    // The member takes over ownership, so the window outlives this method.
    mProgressWindow = std::move(progress);
    // The gallery's widget is the timer's context: if it is destroyed within the 2.5 seconds, the
    // callback is dropped and never touches a dead this.
    QTimer::singleShot(2500, GetWindowRef(), [this] { mProgressWindow.reset(); });
#else
    ShowStatus(QStringLiteral("The progress window is not built here."));
#endif
}
