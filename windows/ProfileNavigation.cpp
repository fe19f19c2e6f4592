// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/ProfileNavigation.h"

#include "base/Bundle.h"
#include "base/TesselInfo.h"
#include "profile/ColorProfile.h"
#include "toolkit/CarbonControlPreferences.h"
#include "windows/ProfilePreview.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QMimeDatabase>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTreeView>
#include <algorithm>
#include <functional>

namespace {

const QString kIccMimeType = QStringLiteral("application/vnd.iccprofile");

// The entries the list shows.
class ProfileEntryFilter final : public QSortFilterProxyModel {
public:
    ProfileEntryFilter(const ProfileNavigation& navigation, QObject* parent)
        : QSortFilterProxyModel(parent), mNavigation(navigation)
    {
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        const auto* model = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!model)
            return true;
        const QModelIndex index = model->index(row, 0, parent);
        // Folders without looking further: the path up to the one shown is folders too.
        if (model->isDir(index))
            return true;
        return mNavigation.ShowsEntry(model->filePath(index));
    }

private:
    const ProfileNavigation& mNavigation;
};

// Qt's file dialog, accepting only what the navigation accepts: a typed
// name or the Return key must not get round a disabled Choose button.
class ProfileFileDialog final : public QFileDialog {
public:
    ProfileFileDialog(QWidget* parent, std::function<bool(const QString&)> accepts)
        : QFileDialog(parent), mAccepts(std::move(accepts))
    {
    }

    void accept() override
    {
        const QStringList files = selectedFiles();
        // A folder is opened, as the dialog always does.
        if (files.size() == 1 && QFileInfo(files.front()).isDir()) {
            QFileDialog::accept();
            return;
        }
        // An empty selection is tested apart, since all_of is true for no elements. One refused
        // file turns down the whole selection, and the dialog stays open with a beep.
        if (!files.isEmpty() && std::all_of(files.begin(), files.end(), mAccepts))
            QFileDialog::accept();
        else
            QApplication::beep();
    }

private:
    std::function<bool(const QString&)> mAccepts;
};

// Keeps the Choose button off while the rule says no, whatever the dialog's
// own updates (a typed name, a change of folder) would make of it.
class ChooseGuard final : public QObject {
public:
    ChooseGuard(QPushButton* button, const bool& allowed) : QObject(button), mButton(button), mAllowed(allowed)
    {
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The event comes after the state has changed, so the button can be switched off again
        // here. That raises a second event, which finds the button disabled and stops. False lets
        // the button handle the event as usual.
        if (event->type() == QEvent::EnabledChange && mButton->isEnabled() && !mAllowed)
            mButton->setEnabled(false);
        return false;
    }

private:
    QPushButton* mButton;
    const bool& mAllowed;
};

} // namespace

ProfileNavigation::ProfileNavigation(QWidget* parentWindow) : ProfileNavigation(parentWindow, Bundle::Main()) {}

ProfileNavigation::ProfileNavigation(QWidget* parentWindow, const Bundle& bundle)
    : mBundle(bundle), mParentWindow(parentWindow)
{
}

// A dialog made by CreateDialog and not run is still there and may belong to the parent window;
// its filter and callbacks use this object, so it must go first.
ProfileNavigation::~ProfileNavigation() { delete mDialog.data(); }

void ProfileNavigation::SetSupportProfileVersion(uint32_t minimum, uint32_t maximum)
{
    // Read at each ValidateFile; an open dialog's Choose button follows at the next selection
    // change.
    mVersionMin = minimum;
    mVersionMax = maximum;
}

// Called by DoDialog after the dialog exists and before it runs, so GetDialog is usable from here.
void ProfileNavigation::Initialize() {}

bool ProfileNavigation::GetChosenFile(QString& path) const
{
    if (!mChosen)
        return false;
    path = mChosenPath;
    return true;
}

bool ProfileNavigation::ValidateFileName(const QString& name) const
{
    const QString lower = name.toLower();
    TesselInfo info(&mBundle);
    const uint16_t count = info.GetExtensionCount();
    for (uint16_t i = 0; i < count; ++i) {
        const QString extension = info.GetExtension(i);
        // Every name ends with an empty string, so an empty extension would let all files through.
        // Just the name is lowered: "A.ICC" matches ".icc", but an extension listed in capitals
        // matches nothing.
        if (!extension.isEmpty() && lower.endsWith(extension))
            return true;
    }
    return false;
}

bool ProfileNavigation::ValidateFile(const QString& path) const
{
    if (!LooksLikeProfileFile(path))
        return false;
    ColorProfile profile(path);
    return profile.IsValidVersion(mVersionMin, mVersionMax) && profile.IsValidProfile();
}

bool ProfileNavigation::ShowsEntry(const QString& path) const
{
    const QFileInfo info(path);
    if (info.isDir())
        return true;
    // Pipes, devices and sockets are never profiles, and are never opened.
    if (!info.isFile())
        return false;
    if (ValidateFileName(info.fileName()))
        return true;
    // A profile without a known extension, by its signature (the database
    // reads a few kilobytes of a regular file, never more).
    return QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchContent).inherits(kIccMimeType);
}

namespace {

// Qt sizes the places on the left for their first entry alone ("Computer"),
// so a folder's name beside it was cut, with a scroll bar under it. They
// take the width of their widest entry, up to a share of the dialog; a name
// wider than that is shortened in its middle.
void FitSidebar(QFileDialog* dialog)
{
    auto* sidebar = dialog->findChild<QListView*>(QStringLiteral("sidebar"));
    auto* splitter = dialog->findChild<QSplitter*>(QStringLiteral("splitter"));
    if (!sidebar || !sidebar->model() || !splitter || splitter->count() != 2)
        return;
    sidebar->setTextElideMode(Qt::ElideMiddle);
    sidebar->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    int widest = 0;
    for (int row = 0; row < sidebar->model()->rowCount(); ++row)
        widest = std::max(widest, sidebar->sizeHintForIndex(sidebar->model()->index(row, 0)).width());
    const int width = std::min(widest + 2 * sidebar->frameWidth() + sidebar->verticalScrollBar()->sizeHint().width(),
                               dialog->width() / 4);
    // Not laid out yet, the splitter holds no sizes; the dialog's width
    // stands in for them.
    const QList<int> sizes = splitter->sizes();
    const int total = sizes[0] + sizes[1] > 0 ? sizes[0] + sizes[1] : dialog->width();
    if (width > sizes[0])
        splitter->setSizes({width, std::max(total - width, 1)});
}

} // namespace

QFileDialog* ProfileNavigation::CreateDialog()
{
    if (mDialog)
        return mDialog;
    auto* dialog = new ProfileFileDialog(mParentWindow, [this](const QString& path) { return ValidateFile(path); });
    mDialog = dialog;
    dialog->setObjectName(QStringLiteral("profileNavigation"));
    // Qt's own dialog, so that the filter, the Choose rule and the preview
    // behave alike on every desktop.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setFileMode(mMultipleFiles ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setWindowModality(Qt::ApplicationModal);
    TesselInfo info(&mBundle);
    dialog->setWindowTitle(info.GetLabel(0));
    dialog->setLabelText(QFileDialog::Accept, mBundle.CopyLocalizedString(QStringLiteral("ChooserChoose")));
    dialog->setNameFilter(mBundle.CopyLocalizedString(QStringLiteral("NavFilterName")) + QStringLiteral(" (*)"));

    mFilter = new ProfileEntryFilter(*this, dialog);
    dialog->setProxyModel(mFilter);

    mPreview = new ProfilePreview(mBundle, dialog);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout()))
        grid->addWidget(mPreview, 0, grid->columnCount(), grid->rowCount(), 1);
    // Sizes, kinds and dates readable beside the preview: their columns fit
    // their content and the name takes the rest.
    if (auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    // Room for the file list's columns beside the preview.
    dialog->resize(std::max(dialog->sizeHint().width(), 720) + mPreview->sizeHint().width(), 540);

    const std::unique_ptr<QSettings> settings = CarbonControlPreferences::OpenSettings(mBundle.Identifier());
    const QString folder = settings->value(QLatin1String(kLastFolderKey)).toString();
    dialog->setDirectory(!folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath());
    FitSidebar(dialog);

    if (QPushButton* choose = GetChooseButton()) {
        new ChooseGuard(choose, mChoosable);
        choose->setEnabled(false);
    }
    if (auto* list = dialog->findChild<QListView*>(QStringLiteral("listView")); list && list->selectionModel()) {
        QObject::connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, dialog,
                         [this] { SelectionChanged(); });
    }
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        QObject::connect(name, &QLineEdit::textChanged, dialog, [this] { SelectionChanged(); });
    QObject::connect(dialog, &QFileDialog::directoryEntered, dialog, [this] { SelectionChanged(); });
    return dialog;
}

QFileDialog* ProfileNavigation::GetDialog() const { return mDialog; }
ProfilePreview* ProfileNavigation::GetPreview() const { return mPreview; }

QPushButton* ProfileNavigation::GetChooseButton() const
{
    auto* box = mDialog ? mDialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")) : nullptr;
    // CreateDialog changes the button's text but not its role: in open mode it is still the box's
    // Open button.
    return box ? box->button(QDialogButtonBox::Open) : nullptr;
}

QStringList ProfileNavigation::SelectedFiles() const
{
    QStringList files;
    auto* list = mDialog ? mDialog->findChild<QListView*>(QStringLiteral("listView")) : nullptr;
    auto* model = mDialog ? mDialog->findChild<QFileSystemModel*>() : nullptr;
    if (!list || !list->selectionModel() || !model || !mFilter)
        return files;
    // The view's indexes belong to the filter and must be mapped to the file model before a path
    // is read. The selection, not the typed text, is what counts here.
    for (const QModelIndex& index : list->selectionModel()->selectedRows())
        files.append(model->filePath(mFilter->mapToSource(index)));
    return files;
}

bool ProfileNavigation::Choosable() const
{
    const QStringList files = SelectedFiles();
    if (files.isEmpty() || (files.size() > 1 && !mMultipleFiles))
        return false;
    return std::all_of(files.begin(), files.end(),
                       [this](const QString& file) { return !QFileInfo(file).isDir() && ValidateFile(file); });
}

void ProfileNavigation::ValidateChoosability()
{
    // Stored before the button is enabled: with the old false value ChooseGuard would switch it
    // off again at once.
    mChoosable = Choosable();
    if (QPushButton* choose = GetChooseButton())
        choose->setEnabled(mChoosable);
}

void ProfileNavigation::SelectionChanged()
{
    ValidateChoosability();
    if (mPreview) {
        const QStringList files = SelectedFiles();
        // The preview takes one file; with none or several selected it gets an empty path.
        mPreview->SetFile(files.size() == 1 ? files.front() : QString());
    }
}

// False too while the dialog itself is not shown, since isVisible takes the parents into account.
bool ProfileNavigation::PreviewVisible() const { return mPreview && mPreview->isVisible(); }

bool ProfileNavigation::DoDialog()
{
    // Earlier results go first, so a cancelled run cannot hand out the previous choice.
    mChosen = false;
    mChosenPath.clear();
    mChosenPaths.clear();
    QFileDialog* dialog = CreateDialog();
    Initialize();
    const bool accepted = dialog->exec() == QDialog::Accepted;
    const QStringList files = dialog->selectedFiles();
    // Files are validated again because they may have changed since they were selected, and one
    // failing file drops the whole choice.
    if (accepted && !files.isEmpty() && (files.size() == 1 || mMultipleFiles)
        && std::all_of(files.begin(), files.end(), [this](const QString& file) { return ValidateFile(file); })) {
        mChosen = true;
        for (const QString& file : files)
            mChosenPaths.append(QFileInfo(file).absoluteFilePath());
        mChosenPath = mChosenPaths.front();
    }
    const std::unique_ptr<QSettings> settings = CarbonControlPreferences::OpenSettings(mBundle.Identifier());
    // Kept after a cancel as well, and read before the dialog is deleted.
    settings->setValue(QLatin1String(kLastFolderKey), dialog->directory().absolutePath());
    delete dialog;
    return mChosen;
}
