#include "windows/TesselWindow.h"

#include "base/Bundle.h"
#include "base/FourCharCode.h"
#include "base/TesselInfo.h"
#include "printer/PrinterConnection.h"
#include "printer/Progress.h"
#include "printer/ops/ProfileReadback.h"
#include "printer/workflow/PrinterBackup.h"
#include "printer/workflow/ProfileWorkflow.h"
#include "profile/ColorProfile.h"
#include "profile/ProfileList.h"
#include "toolkit/CarbonAlert.h"
#include "windows/EditCommentWindow.h"
#include "windows/EditProfileWindow.h"
#include "windows/PrinterLogWindow.h"
#include "windows/ProfileBrowserStorage.h"
#include "windows/ProfileNavigation.h"
#include "windows/ProgressWindowSink.h"
#include "windows/StatusAlerts.h"

#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <optional>

namespace {

constexpr uint32_t kSelectionChanged = FourCharCode("BRSL");
constexpr uint32_t kDeleteProfile = FourCharCode("delp");
constexpr uint32_t kFilterBox = FourCharCode("ProC");
constexpr uint32_t kRefreshButton = FourCharCode("refp");
constexpr uint32_t kAddProfiles = FourCharCode("adpm");
constexpr uint32_t kEditComment = FourCharCode("edcm");
constexpr uint32_t kPrinterLog = FourCharCode("plog");
constexpr uint32_t kExportProfile = FourCharCode("expp");
constexpr uint32_t kBackUpPrinter = FourCharCode("bkup");
constexpr uint32_t kRestoreBackup = FourCharCode("rstr");
// A summary lists at most this many profiles of each group, then a count.
constexpr int kSummaryLines = 20;

const char* const kFilterKeys[] = {
    "MainWindowShowRGBProfiles",
    "MainWindowShowPrinterProfiles",
    "MainWindowShowCMYKSimProfiles",
    "MainWindowShowCMYKLinkProfiles",
};

// Holds back the window's printer commands while one of its exchanges runs:
// the wait dispatches events, and a second exchange must not start inside it.
class ExchangeScope {
public:
    explicit ExchangeScope(int& count) : mCount(count) { ++mCount; }
    ~ExchangeScope() { --mCount; }
    ExchangeScope(const ExchangeScope&) = delete;
    ExchangeScope& operator=(const ExchangeScope&) = delete;

private:
    int& mCount;
};

// The profile file chooser: ICC files only, Choose only for a file whose
// kind and version the printer takes.
QString ChooseWithNavigation(const Bundle& bundle, QWidget* parent, uint32_t versionMin, uint32_t versionMax)
{
    ProfileNavigation navigation(parent, bundle);
    navigation.SetSupportProfileVersion(versionMin, versionMax);
    QString path;
    if (!navigation.DoDialog() || !navigation.GetFSSpec(path))
        return {};
    return path;
}

QStringList ChooseSeveralWithNavigation(const Bundle& bundle, QWidget* parent, uint32_t versionMin, uint32_t versionMax)
{
    ProfileNavigation navigation(parent, bundle);
    navigation.SetSupportProfileVersion(versionMin, versionMax);
    navigation.SetAllowsMultipleFiles(true);
    if (!navigation.DoDialog())
        return {};
    return navigation.GetChosenFiles();
}

// Printer-supplied text on one line of an alert: a control character would
// break the line, so it becomes a blank.
QString OneLine(const QString& text)
{
    QString line = text;
    for (QChar& c : line) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return line;
}

// The name the save dialog proposes for an exported profile: the catalogue's
// file name, reduced to a plain name (it comes from the printer and must not
// lead the dialog into another folder), else "rgb-5.icc".
QString ExportName(const ColorProfile& record)
{
    QString name = OneLine(record.GetFileName()).trimmed();
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name = QStringLiteral("%1-%2.icc").arg(BackupKindWord(record.GetZanType())).arg(record.GetProfileID());
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix != QLatin1String("icc") && suffix != QLatin1String("icm"))
        name += QStringLiteral(".icc");
    return name;
}

// A group of a summary: its heading with the count, then one line each.
void AddSummaryGroup(QString& text, const Bundle& bundle, const char* headingKey, const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    if (!text.isEmpty())
        text += QStringLiteral("\n\n");
    text += bundle.CopyLocalizedString(QString::fromLatin1(headingKey)).arg(lines.size());
    for (int i = 0; i < lines.size() && i < kSummaryLines; ++i)
        text += QStringLiteral("\n") + lines[i];
    if (lines.size() > kSummaryLines)
        text += QStringLiteral("\n")
            + bundle.CopyLocalizedString(QStringLiteral("SummaryMore")).arg(lines.size() - kSummaryLines);
}

// Why a profile could not be read back, on one line; described names it.
QString ReadFailureText(const Bundle& bundle, const StoredProfile& stored, const QString& described)
{
    switch (stored.outcome) {
    case StoredProfile::kRead: break;
    case StoredProfile::kNoAnswer: break;
    case StoredProfile::kNotListed: return bundle.CopyLocalizedString(QStringLiteral("ReadNotListed")).arg(described);
    case StoredProfile::kRefused:
        return bundle.CopyLocalizedString(QStringLiteral("ReadRefused")).arg(described, OneLine(stored.printerSaid));
    case StoredProfile::kNotAProfile:
        return bundle.CopyLocalizedString(QStringLiteral("ReadNotAProfile")).arg(described);
    }
    return bundle.CopyLocalizedString(QStringLiteral("ReadNoAnswer")).arg(described);
}

void ShowSummary(const Bundle& bundle, int16_t type, const QString& titleKey, const QString& text)
{
    ProgressDialogReset();
    CarbonAlert alert(type, titleKey, QString(), &bundle);
    // Composed here: the text is no key of the string table.
    alert.SetExplanationString(text);
    alert.SetDefaultButtonText(CarbonAlert::ButtonText::Standard());
    alert.Show();
    ProgressDialogReset();
}

} // namespace

TesselWindow::TesselWindow(const Bundle& bundle, const QString& nibName, const QString& windowName)
    : CarbonBaseWindow(bundle, nibName, windowName), CarbonControlPreferences(bundle, GetWindowRef()), mBundle(bundle),
      mPrinterName(this, FourCharCode("pnam"), 0), mAvailableSpace(this, FourCharCode("aval"), 0),
      mProfileBrowser(this, FourCharCode("prfl"), 0), mShowRGBProfiles(this, kFilterBox, 0),
      mShowPrinterProfiles(this, kFilterBox, 1), mShowCMYKSimProfiles(this, kFilterBox, 2),
      mShowCMYKLinkProfiles(this, kFilterBox, 3), mDeleteButton(this, kDeleteProfile, 0),
      mHelpButton(this, FourCharCode("help"), 0), mLogRecord(std::make_unique<PrinterLogRecord>())
{
    SetFileChooser(nullptr);
    SetFilesChooser(nullptr);
    SetFilesDroppedHandler(nullptr);
    SetExportChooser(nullptr);
    SetFolderChooser(nullptr);
    if (QWidget* window = GetWindowRef())
        window->setAcceptDrops(true);
    LoadPreferences();
    mProfileBrowser.FinishCreateSelf();
    mHelpButton.SetHelpPageName(TesselInfo(&bundle).GetHelpName(1));
    mDeleteButton.Disable();
    UpdateEmptyText();
}

TesselWindow::~TesselWindow()
{
    SavePreferences();
    delete mEditDialog;
    mLogWindow.reset();
    mLogRecord.reset();
}

void TesselWindow::LoadPreferences()
{
    LoadWindowPreferences(QStringLiteral("MainWindowTop"), QStringLiteral("MainWindowLeft"));
    CarbonControl* boxes[] = {&mShowRGBProfiles, &mShowPrinterProfiles, &mShowCMYKSimProfiles, &mShowCMYKLinkProfiles};
    for (int i = 0; i < 4; ++i)
        SetControlValueFromPrefs(*boxes[i], 1, QString::fromLatin1(kFilterKeys[i]));
}

bool TesselWindow::SavePreferences()
{
    if (!GetWindowRef())
        return false;
    SaveWindowPreferences(QStringLiteral("MainWindowTop"), QStringLiteral("MainWindowLeft"));
    CarbonControl* boxes[] = {&mShowRGBProfiles, &mShowPrinterProfiles, &mShowCMYKSimProfiles, &mShowCMYKLinkProfiles};
    for (int i = 0; i < 4; ++i)
        SavePreference(QString::fromLatin1(kFilterKeys[i]), boxes[i]->GetValue() != 0 ? 1 : 0);
    return SynchronizePrefs();
}

void TesselWindow::Close() { SendHICommand(kHICommandQuit); }

void TesselWindow::Show()
{
    if (!mShowHideLocked)
        CarbonBaseWindow::Show();
}

void TesselWindow::Hide()
{
    if (!mShowHideLocked)
        CarbonBaseWindow::Hide();
}

bool TesselWindow::UpdateCommandStatus(uint32_t command, QAction& item)
{
    switch (command) {
    case kEditComment:
        // A comment belongs to one selected profile.
        item.setEnabled(mConnection && !Busy() && !mShowHideLocked && mProfileBrowser.CountSelectedItems() != 0);
        return true;
    case kAddProfiles: item.setEnabled(mConnection && !Busy() && !mShowHideLocked); return true;
    case kExportProfile:
        item.setEnabled(mConnection && mProfileList && !Busy() && !mShowHideLocked
                        && mProfileBrowser.CountSelectedItems() != 0);
        return true;
    case kBackUpPrinter:
    case kRestoreBackup:
        // Only a printer whose catalogue was read has answered.
        item.setEnabled(mConnection && mProfileList && !Busy() && !mShowHideLocked);
        return true;
    default: return false;
    }
}

void TesselWindow::DoCommand(uint32_t command) { HandleCommand(command); }

bool TesselWindow::HandleCommand(uint32_t command)
{
    ProgressDialogReset();
    switch (command) {
    case kSelectionChanged: UpdateDeleteButton(); return true;
    case kHICommandClose: Close(); return true;
    case kRefreshButton:
        // A menu item may carry the button's code (F5).
        RefreshWithAlert();
        return true;
    case kDeleteProfile:
        // The button carries the command; the menu's goes to the front window too.
        if (!Busy())
            DoDeleteProfile();
        return true;
    case kPrinterLog: ShowPrinterLog(); return true;
    case kEditComment:
        if (!Busy() && !mShowHideLocked)
            DoEditComment();
        return true;
    case kAddProfiles:
        if (!Busy() && !mShowHideLocked)
            DoAddProfiles();
        return true;
    case kExportProfile:
        if (!Busy() && !mShowHideLocked)
            DoExportProfile();
        return true;
    case kBackUpPrinter:
        if (!Busy() && !mShowHideLocked)
            DoBackUpPrinter();
        return true;
    case kRestoreBackup:
        if (!Busy() && !mShowHideLocked)
            DoRestoreBackup();
        return true;
    default: return CarbonBaseWindow::HandleCommand(command);
    }
}

OSStatus TesselWindow::HandleItemHit(QWidget*, ControlID id, int16_t)
{
    ProgressDialogReset();
    if (id.signature == kFilterBox) {
        UpdateFilters();
        mProfileBrowser.Refresh();
        UpdateEmptyText();
    } else if (id.signature == kRefreshButton) {
        RefreshWithAlert();
    }
    // The platform's own handling goes on (a check box toggles).
    return kEventNotHandledErr;
}

namespace {

QStringList LocalFiles(const QMimeData* data)
{
    QStringList paths;
    if (!data)
        return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    return paths;
}

} // namespace

OSStatus TesselWindow::HandleEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (LocalFiles(drag->mimeData()).isEmpty() || Busy() || mShowHideLocked)
            return CarbonBaseWindow::HandleEvent(event);
        drag->acceptProposedAction();
        return kNoErr;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList paths = LocalFiles(drop->mimeData());
        if (paths.isEmpty() || Busy() || mShowHideLocked)
            return CarbonBaseWindow::HandleEvent(event);
        drop->acceptProposedAction();
        // The drag ends before a dialog runs its own loop.
        QTimer::singleShot(0, GetWindowRef(), [this, paths] { mFilesDropped(paths); });
        return kNoErr;
    }
    default: return CarbonBaseWindow::HandleEvent(event);
    }
}

void TesselWindow::SetFilesDroppedHandler(FilesDropped handler)
{
    if (!handler) {
        handler = [this](const QStringList& paths) { AddProfilesInTurn(paths, true); };
    }
    mFilesDropped = std::move(handler);
}

void TesselWindow::UpdateDeleteButton()
{
    if (mProfileBrowser.CountSelectedItems() != 0)
        mDeleteButton.Enable();
    else
        mDeleteButton.Disable();
}

void TesselWindow::SetConnection(PrinterConnection* connection) { mConnection = connection; }

void TesselWindow::SetPrinterName(const QString& text)
{
    mPrinterName.SetText(text);
    if (QWidget* window = GetWindowRef()) {
        window->setWindowTitle(text.isEmpty()
                                   ? mBundle.CopyLocalizedString(QStringLiteral("MainWindowTitleEmpty"))
                                   : mBundle.CopyLocalizedString(QStringLiteral("MainWindowTitle")).arg(text));
    }
}

QString TesselWindow::FormatAvailableSpace(uint64_t bytes, const Bundle& bundle)
{
    constexpr double K = 1024.0;
    const double v = static_cast<double>(bytes);
    const char* key = "SpaceBytesFormat";
    double shown = v;
    if (v >= K * K * K) {
        key = "SpaceGBFormat";
        shown = v / (K * K * K);
    } else if (v >= K * K) {
        key = "SpaceMBFormat";
        shown = v / (K * K);
    } else if (v >= K) {
        key = "SpaceKBFormat";
        shown = v / K;
    }
    // The table's text holds one "%.2f" or "%.0f"; it is filled here rather
    // than handed to printf, so a table can never supply a conversion.
    QString format = bundle.CopyLocalizedString(QString::fromLatin1(key));
    static const QRegularExpression kNumber(QStringLiteral("%\\.([0-9])f"));
    const QRegularExpressionMatch match = kNumber.match(format);
    if (!match.hasMatch())
        return format;
    return format.replace(match.capturedStart(), match.capturedLength(),
                          QString::number(shown, 'f', match.captured(1).toInt()));
}

void TesselWindow::SetAvailableSpace(uint64_t bytes) { mAvailableSpace.SetText(FormatAvailableSpace(bytes, mBundle)); }

void TesselWindow::SetProfileList(std::shared_ptr<ProfileList> list)
{
    // The rows of the old list go while their records are still alive.
    mProfileBrowser.Clear();
    mProfileBrowser.SetStorage(new ProfileBrowserStorage(list), true);
    mProfileList = std::move(list);
    UpdateFilters();
}

void TesselWindow::SetFilters(bool rgb, bool printer, bool cmykSim, bool cmykLink)
{
    mShowRGBProfiles.SetValue(rgb);
    mShowPrinterProfiles.SetValue(printer);
    mShowCMYKSimProfiles.SetValue(cmykSim);
    mShowCMYKLinkProfiles.SetValue(cmykLink);
    UpdateFilters();
}

void TesselWindow::UpdateFilters()
{
    mProfileBrowser.SetFiltering(mShowRGBProfiles.GetValue() != 0, mShowPrinterProfiles.GetValue() != 0,
                                 mShowCMYKSimProfiles.GetValue() != 0, mShowCMYKLinkProfiles.GetValue() != 0);
}

QWidget* TesselWindow::GetChooserParent()
{
    if (mShowHideLocked && mEditDialog)
        return mEditDialog->GetWindowRef();
    return GetWindowRef();
}

void TesselWindow::UpdateEmptyText()
{
    const char* key = nullptr;
    if (mProfileList)
        key = mProfileList->GetCount() == 0 ? "EmptyListNoProfiles" : "EmptyListFiltered";
    else
        key = mConnection ? "EmptyListNotRead" : "EmptyListNoPrinter";
    mProfileBrowser.SetEmptyText(mBundle.CopyLocalizedString(QString::fromLatin1(key)));
}

bool TesselWindow::Refresh()
{
    ExchangeScope exchange(mExchanges);
    bool result = true;
    mProfileBrowser.Clear();
    if (!mConnection) {
        SetProfileList(nullptr);
        SetPrinterName(QString());
        mAvailableSpace.SetText(QString());
        mProfileBrowser.Refresh();
        mDeleteButton.Disable();
        UpdateEmptyText();
        ProgressDialogReset();
        return true;
    }
    mConnection->Connect();
    mConnection->Refresh();
    const QString printerName = mConnection->CopyPrinterName();
    SetPrinterName(printerName);
    SetAvailableSpace(mConnection->GetAvailableSpace());
    SetProfileList(mConnection->GetProfileList());
    if (!mProfileList) {
        if (mConnection->PrinterAvailable())
            SetProfileList(mConnection->GetProfileList());
        if (!mProfileList)
            result = false;
    }
    mConnection->Disconnect();
    mProfileBrowser.Refresh();
    mDeleteButton.Disable();
    UpdateEmptyText();

    // A printer chosen from inside the add flow: the dialog marks the numbers
    // of the new printer, never those of a list its connection let go.
    if (mEditDialog) {
        mEditDialog->SetProfileList(mProfileList);
        mEditDialog->SetPrinterName(printerName);
        mEditDialog->UpdateProfileIDList();
        mEditDialog->UpdateProfileIDButtons();
    }
    ProgressDialogReset();
    return result;
}

void TesselWindow::RefreshWithAlert()
{
    if (Busy())
        return;
    if (!Refresh()) {
        ProgressDialogReset();
        CarbonAlert::ErrorDialog(QStringLiteral("PrinterUnavailable"), QStringLiteral("PrinterUnavailableDesc"),
                                 &mBundle);
    }
}

std::shared_ptr<ProfileList> TesselWindow::RefreshForWorkflow()
{
    Refresh();
    return mProfileList;
}

void TesselWindow::SetFileChooser(FileChooser chooser)
{
    if (!chooser) {
        const Bundle& bundle = mBundle;
        chooser = [&bundle](QWidget* parent, uint32_t versionMin, uint32_t versionMax) {
            return ChooseWithNavigation(bundle, parent, versionMin, versionMax);
        };
    }
    mFileChooser = std::move(chooser);
}

void TesselWindow::SetFilesChooser(FilesChooser chooser)
{
    if (!chooser) {
        const Bundle& bundle = mBundle;
        chooser = [&bundle](QWidget* parent, uint32_t versionMin, uint32_t versionMax) {
            return ChooseSeveralWithNavigation(bundle, parent, versionMin, versionMax);
        };
    }
    mFilesChooser = std::move(chooser);
}

bool TesselWindow::DoAddProfiles()
{
    if (!mConnection)
        return true;
    {
        ExchangeScope exchange(mExchanges);
        mConnection->PrinterSupportICCProfiles();
    }
    ProgressDialogReset();
    const QStringList paths = mFilesChooser(GetWindowRef(), mConnection->GetSupportProfileVersionMin(),
                                            mConnection->GetSupportProfileVersionMax());
    return AddProfilesInTurn(paths, false);
}

bool TesselWindow::AddProfilesInTurn(const QStringList& paths, bool allowPrinterSelection)
{
    // Each flow reads the list again when it is done, so the next dialog
    // proposes the number after the one just taken.
    bool result = true;
    for (const QString& path : paths) {
        if (!DoAddProfile(path, allowPrinterSelection)) {
            ProgressDialogReset();
            CarbonAlert::ErrorDialog(QStringLiteral("PrinterUnavailable"), QStringLiteral("PrinterUnavailableDesc"),
                                     &mBundle);
            result = false;
        }
    }
    return result;
}

bool TesselWindow::DoAddProfile()
{
    if (!mConnection)
        return true;
    mConnection->PrinterSupportICCProfiles();
    ProgressDialogReset();
    const QString path = mFileChooser(GetWindowRef(), mConnection->GetSupportProfileVersionMin(),
                                      mConnection->GetSupportProfileVersionMax());
    if (path.isEmpty())
        return true;
    return DoAddProfile(path, false);
}

bool TesselWindow::DoAddProfile(const QString& filePath, bool allowPrinterSelection)
{
    ColorProfile profile(QFileInfo(filePath).absoluteFilePath());
    profile.SetBundle(&mBundle);
    bool result = true;
    ProgressDialogReset();
    // Without a printer there is nothing to check against and nowhere to
    // send to; the application is choosing one or already quitting.
    if (!mConnection)
        return true;
    {
        ExchangeScope exchange(mExchanges);
        mConnection->PrinterSupportICCProfiles();
    }
    ProgressDialogReset();
    WorkflowOutcome check = ProfileWorkflow::CheckProfile(profile);
    if (check == WorkflowOutcome::kDone)
        check = ProfileWorkflow(*mConnection).CheckVersion(profile);
    if (check != WorkflowOutcome::kDone) {
        ShowOutcomeAlert(check, &mBundle);
        return true;
    }

    mEditDialog = new EditProfileWindow(mBundle, QStringLiteral("EditProfileAttributes"), QStringLiteral("Horizontal"),
                                        GetWindowRef());
    EditProfileWindow* dialog = mEditDialog;
    dialog->SetProfileList(mProfileList);
    dialog->SetProfileInfo(profile);
    dialog->SetPrinterName(mPrinterName.CopyText());
    dialog->SetAllowPrinterSelection(allowPrinterSelection);
    mShowHideLocked = true;
    dialog->Show();

    bool done = false;
    while (!done) {
        done = true;
        if (CarbonModalDialog::RunCarbonModalDialog(dialog))
            break;
        profile.SetComments(dialog->GetComments());
        profile.SetProfileID(dialog->GetProfileID());
        profile.SetZanType(dialog->GetProfileType());
        // The connection is read afresh: a printer chosen from the dialog
        // replaced it.
        if (!mConnection)
            continue;

        ExchangeScope exchange(mExchanges);
        ProfileWorkflow workflow(*mConnection, [this](PrinterConnection&) { return RefreshForWorkflow(); });
        const WorkflowOutcome outcome =
            workflow.Add(profile, profile.GetProfileData(), [this, dialog](ZanType, uint32_t profileID) {
                dialog->BlockProfileID(profileID);
                CarbonAlert alert(CarbonAlert::kAlertStopAlert, QStringLiteral("ProfileIDCollisionError"),
                                  QStringLiteral("ProfileIDCollisionDesc"), &mBundle);
                alert.SetDefaultButtonText(QStringLiteral("ProfileIDCollisionOK"));
                alert.SetCancelButtonText(CarbonAlert::ButtonText::Standard());
                alert.SetDefaultButton(2);
                alert.SetCancelButton(0);
                ProgressDialogReset();
                const int16_t button = alert.Show();
                ProgressDialogReset();
                return button == 1;
            });
        switch (outcome) {
        case WorkflowOutcome::kPrinterUnavailable:
            // The dialog comes back with the user's entries.
            ShowOutcomeAlert(outcome, &mBundle);
            done = false;
            break;
        case WorkflowOutcome::kNumberUsed:
            // Back to the dialog, the number now blocked.
            done = false;
            break;
        case WorkflowOutcome::kDone: dialog->Hide(); break;
        case WorkflowOutcome::kListUnavailable:
            // The upload went through; the application reports the list.
            dialog->Hide();
            result = false;
            break;
        default:
            // The printer did not take it: the list shows what it holds now.
            dialog->Hide();
            if (!workflow.CatalogueReread())
                Refresh();
            ShowOutcomeAlert(outcome, &mBundle);
            break;
        }
    }

    mShowHideLocked = false;
    mEditDialog = nullptr;
    delete dialog;
    return result;
}

void TesselWindow::ShowPrinterLog()
{
    if (!mLogWindow) {
        mLogWindow = std::make_unique<PrinterLogWindow>(mBundle, *mLogRecord);
        mLogWindow->SetCommandTarget(this);
    }
    mLogWindow->Show();
    mLogWindow->Select();
}

void TesselWindow::DoEditComment()
{
    if (!mConnection)
        return;
    // The list stays valid while shown, whatever a refresh replaces.
    const std::shared_ptr<ProfileList> list = mProfileList;
    const ColorProfile* record = SelectedRecord();
    if (!record)
        return;

    EditCommentWindow dialog(mBundle, GetWindowRef());
    dialog.SetProfile(*record);
    mCommentDialog = &dialog;
    mShowHideLocked = true;
    dialog.Show();
    const bool cancelled = CarbonModalDialog::RunCarbonModalDialog(&dialog);
    const QString comment = dialog.GetComment();
    dialog.Hide();
    mShowHideLocked = false;
    mCommentDialog = nullptr;
    if (cancelled || comment == record->GetComments() || !mConnection)
        return;

    ExchangeScope exchange(mExchanges);
    ProfileWorkflow workflow(*mConnection, [this](PrinterConnection&) { return RefreshForWorkflow(); });
    const WorkflowOutcome outcome = workflow.EditComment(*record, comment);
    if (outcome == WorkflowOutcome::kDone)
        return;
    if (!workflow.CatalogueReread())
        Refresh();
    ShowOutcomeAlert(outcome, &mBundle);
}

void TesselWindow::DoDeleteProfile()
{
    CarbonAlert alert(CarbonAlert::kAlertCautionAlert, QStringLiteral("DeleteError"),
                      QStringLiteral("DeleteDescription"), &mBundle);
    alert.SetDefaultButtonText(CarbonAlert::ButtonText::Standard());
    alert.SetCancelButtonText(CarbonAlert::ButtonText::Standard());
    const int16_t button = alert.Show();
    ProgressDialogReset();
    if (button != 1 || !mConnection)
        return;

    const ZanType kind = mProfileBrowser.GetCurrentProfileType();
    const uint32_t profileID = mProfileBrowser.GetCurrentProfileID();
    ExchangeScope exchange(mExchanges);
    ProfileWorkflow workflow(*mConnection, [this](PrinterConnection&) { return RefreshForWorkflow(); });
    const WorkflowOutcome outcome = workflow.Delete(kind, profileID);
    if (outcome == WorkflowOutcome::kDone)
        return;
    if (!workflow.CatalogueReread())
        Refresh();
    ShowOutcomeAlert(outcome, &mBundle);
}

const ColorProfile* TesselWindow::SelectedRecord()
{
    if (!mProfileList || mProfileBrowser.CountSelectedItems() == 0)
        return nullptr;
    const ZanType kind = mProfileBrowser.GetCurrentProfileType();
    const uint32_t profileID = mProfileBrowser.GetCurrentProfileID();
    for (int i = 0; i < mProfileList->GetCount(); ++i) {
        const ColorProfile* candidate = mProfileList->GetProfile(i);
        if (candidate->GetZanType() == kind && candidate->GetProfileID() == profileID)
            return candidate;
    }
    return nullptr;
}

QString TesselWindow::Describe(ZanType kind, uint32_t id, const QString& fileName) const
{
    const QString which =
        QStringLiteral("%1 %2").arg(TesselInfo(&mBundle).GetProfileType(IsKnownZanType(kind) ? kind : 4)).arg(id);
    if (fileName.isEmpty())
        return which;
    return mBundle.CopyLocalizedString(QStringLiteral("SummaryProfile")).arg(which, OneLine(fileName));
}

void TesselWindow::SetExportChooser(ExportChooser chooser)
{
    if (!chooser) {
        const Bundle& bundle = mBundle;
        chooser = [&bundle](QWidget* parent, const QString& suggestedName) {
            return QFileDialog::getSaveFileName(
                parent, bundle.CopyLocalizedString(QStringLiteral("ExportTitle")), suggestedName,
                bundle.CopyLocalizedString(QStringLiteral("NavFilterName")) + QStringLiteral(" (*.icc *.icm)"));
        };
    }
    mExportChooser = std::move(chooser);
}

void TesselWindow::SetFolderChooser(FolderChooser chooser)
{
    if (!chooser) {
        const Bundle& bundle = mBundle;
        chooser = [&bundle](QWidget* parent, bool forRestore) {
            return QFileDialog::getExistingDirectory(
                parent,
                bundle.CopyLocalizedString(forRestore ? QStringLiteral("RestoreFolderTitle")
                                                      : QStringLiteral("BackupFolderTitle")));
        };
    }
    mFolderChooser = std::move(chooser);
}

bool TesselWindow::DoExportProfile()
{
    // The list stays valid while shown, whatever a refresh replaces.
    const std::shared_ptr<ProfileList> list = mProfileList;
    const ColorProfile* record = SelectedRecord();
    if (!mConnection || !record)
        return false;
    const ZanType kind = record->GetZanType();
    const uint32_t profileID = record->GetProfileID();
    const QString described = Describe(kind, profileID, record->GetFileName());
    const QString path = mExportChooser(GetWindowRef(), ExportName(*record));
    ProgressDialogReset();
    if (path.isEmpty() || !mConnection)
        return false;

    StoredProfile stored;
    {
        ExchangeScope exchange(mExchanges);
        if (mConnection->Connect() == kPrinterOK)
            stored = ProfileReadback(*mConnection).Read(kind, profileID);
        mConnection->Disconnect();
    }
    ProgressDialogReset();
    // Only bytes that are the stored profile, checked, ever reach the file.
    if (stored.outcome == StoredProfile::kNoAnswer) {
        ShowOutcomeAlert(WorkflowOutcome::kPrinterUnavailable, &mBundle);
        return false;
    }
    if (!stored.ok()) {
        ShowSummary(mBundle, CarbonAlert::kAlertStopAlert, QStringLiteral("ExportFailedError"),
                    ReadFailureText(mBundle, stored, described) + QStringLiteral("\n\n")
                        + mBundle.CopyLocalizedString(QStringLiteral("ExportNothingWritten")));
        return false;
    }
    const QString error = WriteFileWhole(path, stored.bytes);
    if (!error.isEmpty()) {
        ShowSummary(mBundle, CarbonAlert::kAlertStopAlert, QStringLiteral("ExportWriteError"),
                    mBundle.CopyLocalizedString(QStringLiteral("ExportWriteErrorDesc"))
                        .arg(OneLine(QDir::toNativeSeparators(path)), error));
        return false;
    }
    return true;
}

bool TesselWindow::DoBackUpPrinter()
{
    if (!mConnection)
        return false;
    const QString chosen = mFolderChooser(GetWindowRef(), false);
    ProgressDialogReset();
    if (chosen.isEmpty() || !mConnection)
        return false;
    const QString folder = PrepareBackupFolder(chosen);
    if (folder.isEmpty()) {
        ShowSummary(mBundle, CarbonAlert::kAlertStopAlert, QStringLiteral("BackupFolderError"),
                    mBundle.CopyLocalizedString(QStringLiteral("BackupFolderErrorDesc")).arg(OneLine(chosen)));
        return false;
    }
    // The list shown is the list backed up: read afresh, the backup reads
    // the same catalogue.
    if (!Refresh()) {
        ShowOutcomeAlert(WorkflowOutcome::kPrinterUnavailable, &mBundle);
        return false;
    }

    BackupReport report;
    {
        ExchangeScope exchange(mExchanges);
        std::optional<ProgressBatch> batch;
        BackupProgress told;
        told.starting = [&](int index, int count, ZanType kind, uint32_t id) {
            if (!batch)
                batch.emplace(count);
            batch->Step(index,
                        mBundle.CopyLocalizedString(QStringLiteral("ProgressBackingUp"))
                            .arg(Describe(kind, id, QString()))
                            .arg(index + 1)
                            .arg(count));
        };
        if (mConnection->Connect() == kPrinterOK)
            report = BackUpProfiles(*mConnection, folder, told);
        mConnection->Disconnect();
    }
    ProgressDialogReset();

    QStringList done;
    for (const BackedUpProfile& profile : report.profiles)
        done << Describe(profile.kind, profile.id, profile.fileName);
    QStringList failed;
    for (const ProfileReadFailure& failure : report.failures)
        failed << ReadFailureText(mBundle, failure.stored, Describe(failure.kind, failure.id, failure.fileName));
    QString text;
    switch (report.outcome) {
    case BackupReport::kWritten:
        text = mBundle.CopyLocalizedString(QStringLiteral("BackupDoneDesc"))
                   .arg(OneLine(QDir::toNativeSeparators(folder)));
        AddSummaryGroup(text, mBundle, "SummaryBackedUp", done);
        ShowSummary(mBundle, CarbonAlert::kAlertNoteAlert, QStringLiteral("BackupDoneTitle"), text);
        return true;
    case BackupReport::kNoList: ShowOutcomeAlert(WorkflowOutcome::kPrinterUnavailable, &mBundle); return false;
    case BackupReport::kWriteFailed:
        text = mBundle.CopyLocalizedString(QStringLiteral("BackupWriteErrorDesc"))
                   .arg(OneLine(QDir::toNativeSeparators(report.failedPath)), report.writeError);
        break;
    case BackupReport::kPrinterGone:
    case BackupReport::kNotAllRead:
        text = mBundle.CopyLocalizedString(QStringLiteral("BackupNothingWrittenDesc"));
        break;
    }
    AddSummaryGroup(text, mBundle, "SummaryReadFailed", failed);
    AddSummaryGroup(text, mBundle, "SummaryReadOK", done);
    ShowSummary(mBundle, CarbonAlert::kAlertStopAlert, QStringLiteral("BackupFailedTitle"), text);
    return false;
}

bool TesselWindow::DoRestoreBackup()
{
    if (!mConnection)
        return false;
    const QString chosen = mFolderChooser(GetWindowRef(), true);
    ProgressDialogReset();
    if (chosen.isEmpty() || !mConnection)
        return false;

    // Everything is checked before anything goes to the printer.
    std::vector<BackupEntry> entries;
    if (const BackupProblem problem = ReadBackup(QDir(chosen).absolutePath(), entries)) {
        QString text;
        switch (problem.what) {
        case BackupProblem::kNone: break;
        case BackupProblem::kManifestUnreadable:
            text = mBundle.CopyLocalizedString(QStringLiteral("RestoreNoManifestDesc"));
            break;
        case BackupProblem::kNotAManifest:
        case BackupProblem::kMalformedEntry:
        case BackupProblem::kNumberOutOfRange:
        case BackupProblem::kListedTwice:
        case BackupProblem::kCommentTooLong:
        case BackupProblem::kFileOutside:
            text = mBundle.CopyLocalizedString(QStringLiteral("RestoreBadManifestDesc"));
            break;
        case BackupProblem::kFileUnreadable:
        case BackupProblem::kFileChanged:
            text = mBundle.CopyLocalizedString(QStringLiteral("RestoreFileChangedDesc"))
                       .arg(OneLine(QFileInfo(problem.path).fileName()));
            break;
        case BackupProblem::kProfileNotUsable:
        case BackupProblem::kKindNotOffered:
            text = mBundle.CopyLocalizedString(QStringLiteral("RestoreNotUsableDesc"))
                       .arg(Describe(problem.kind, problem.id, QString()));
            break;
        }
        ShowSummary(mBundle, CarbonAlert::kAlertStopAlert, QStringLiteral("RestoreBackupError"), text);
        return false;
    }

    std::vector<RestoreResult> results;
    {
        ExchangeScope exchange(mExchanges);
        // The versions the printer takes, for each profile's check.
        mConnection->PrinterSupportICCProfiles();
        ProgressBatch batch(int(entries.size()));
        RestoreProgress told;
        told.starting = [&](int index, int count, const BackupEntry& entry) {
            batch.Step(index,
                       mBundle.CopyLocalizedString(QStringLiteral("ProgressRestoring"))
                           .arg(Describe(entry.kind, entry.id, QString()))
                           .arg(index + 1)
                           .arg(count));
        };
        // A used number is skipped: the summary says which, and the user
        // decides there whether to replace them one by one.
        results = RestoreProfiles(*mConnection, entries, false, told);
    }
    ProgressDialogReset();
    const bool listed = Refresh();

    QStringList done, skipped, failed, untried;
    for (const RestoreResult& result : results) {
        const BackupEntry& entry = *result.entry;
        const QString described = Describe(entry.kind, entry.id, entry.fileName);
        if (result.outcome == WorkflowOutcome::kDone) {
            done << described;
        } else if (result.outcome == WorkflowOutcome::kNumberUsed) {
            skipped << mBundle.CopyLocalizedString(QStringLiteral("SummaryNumberUsed")).arg(described);
        } else {
            const std::optional<AlertKeys> keys = AlertKeysFor(result.outcome);
            failed << mBundle.CopyLocalizedString(QStringLiteral("SummaryReason"))
                          .arg(described, keys ? mBundle.CopyLocalizedString(keys->title) : QString());
        }
    }
    for (size_t i = results.size(); i < entries.size(); ++i)
        untried << Describe(entries[i].kind, entries[i].id, entries[i].fileName);

    QString text;
    if (entries.empty())
        text = mBundle.CopyLocalizedString(QStringLiteral("RestoreEmptyDesc"));
    AddSummaryGroup(text, mBundle, "SummaryRestored", done);
    AddSummaryGroup(text, mBundle, "SummarySkipped", skipped);
    AddSummaryGroup(text, mBundle, "SummaryFailed", failed);
    AddSummaryGroup(text, mBundle, "SummaryNotTried", untried);
    if (!listed) {
        text += QStringLiteral("\n\n") + mBundle.CopyLocalizedString(QStringLiteral("EmptyListNotRead"));
    }
    const bool whole = done.size() == qsizetype(entries.size());
    ShowSummary(mBundle, whole ? CarbonAlert::kAlertNoteAlert : CarbonAlert::kAlertCautionAlert,
                whole ? QStringLiteral("RestoreDoneTitle") : QStringLiteral("RestorePartTitle"), text);
    return !done.isEmpty();
}
