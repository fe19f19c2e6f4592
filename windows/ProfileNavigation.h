// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The profile file chooser: a file-open dialog (Qt's own, the same on every
// desktop) that lists folders and ICC profiles, enables Choose only for one
// profile the printer accepts, and previews the selected file.
//
// Usage (the main window's add flow):
//   ProfileNavigation navigation(mainWindowWidget);
//   navigation.SetSupportProfileVersion(connection->GetSupportProfileVersionMin(),
//                                       connection->GetSupportProfileVersionMax());
//   QString file;
//   if (navigation.DoDialog() && navigation.GetChosenFile(file)) { ... add file ... }
// The dialog opens in the folder it showed last.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>

class Bundle;
class ProfilePreview;
class QFileDialog;
class QPushButton;
class QSortFilterProxyModel;

class ProfileNavigation {
public:
    // The preference holding the folder the dialog showed last.
    static constexpr const char* kLastFolderKey = "ProfileNavigationFolder";

    explicit ProfileNavigation(QWidget* parentWindow);
    ProfileNavigation(QWidget* parentWindow, const Bundle& bundle);
    ProfileNavigation(const ProfileNavigation&) = delete;
    ProfileNavigation& operator=(const ProfileNavigation&) = delete;
    virtual ~ProfileNavigation();

    // Runs the dialog modally; true when the user chose a file.
    virtual bool DoDialog();
    // The chosen file's absolute path; false (path untouched) when none was chosen.
    virtual bool GetChosenFile(QString& path) const;
    // The profile versions the printer takes, as in an ICC header's version field.
    virtual void SetSupportProfileVersion(uint32_t minimum, uint32_t maximum);
    // Lets the user select several profiles at once (before DoDialog);
    // Choose then needs every selected file to pass ValidateFile.
    void SetAllowsMultipleFiles(bool allows) { mMultipleFiles = allows; }
    // Every chosen file's absolute path, in the dialog's order; empty when
    // none was chosen.
    QStringList GetChosenFiles() const { return mChosen ? mChosenPaths : QStringList(); }
    // Called when the dialog starts; nothing to do.
    virtual void Initialize();

    // The lower-cased name ends with one of "ZanProfileExtensions".
    bool ValidateFileName(const QString& name) const;
    // A profile the printers take, of a version in the printer's range. A
    // pipe, a device or a large file that is no profile is refused unread.
    bool ValidateFile(const QString& path) const;
    // Whether the list shows the entry: folders, files whose name passes,
    // and regular files that the MIME database types as ICC profiles.
    bool ShowsEntry(const QString& path) const;
    // Enables Choose for exactly one selected file that ValidateFile accepts
    // (for one or more such files when several are allowed).
    void ValidateChoosability();
    bool PreviewVisible() const;

    // The dialog, built on first use and kept until DoDialog ends (tests
    // drive it without running it).
    QFileDialog* CreateDialog();
    QFileDialog* GetDialog() const;
    ProfilePreview* GetPreview() const;
    QPushButton* GetChooseButton() const;
    // The files selected in the dialog's list, absolute paths.
    QStringList SelectedFiles() const;

private:
    void SelectionChanged();
    bool Choosable() const;

    const Bundle& mBundle;
    QPointer<QWidget> mParentWindow;
    QPointer<QFileDialog> mDialog;
    QPointer<ProfilePreview> mPreview;
    QSortFilterProxyModel* mFilter = nullptr;
    bool mChosen = false;
    QString mChosenPath;
    QStringList mChosenPaths;
    bool mMultipleFiles = false;
    // What ValidateChoosability decided for the current selection.
    bool mChoosable = false;
    uint32_t mVersionMin = 0x02000000;
    uint32_t mVersionMax = 0x03900000;
};
