// SPDX-License-Identifier: GPL-3.0-or-later
// The profile file chooser on the offscreen platform: Qt's file dialog with
// our entry filter, Choose rule and preview, over files the test writes.

#include "ToolkitTestSupport.h"

#include "base/TesselInfo.h"
#include "profile/ProfileGamut.h"
#include "support/TestBundle.h"
#include "windows/ProfileNavigation.h"
#include "windows/ProfilePreview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <lcms2.h>
#include <sys/stat.h>

namespace {

// Versions are packed as in a profile's header: the major number in the top byte, the minor in the
// next four bits. MakeRGBProfile(2.1) gives 0x02100000, which lies in this range, and
// MakeRGBProfile(4.2) gives 0x04200000, which lies above it.
constexpr uint32_t kPrinterMin = 0x02000000; // 2.0.0
constexpr uint32_t kPrinterMax = 0x03900000; // 3.9.0

// An sRGB display profile made by Little CMS, of the given version, with an
// optional description of our own.
QByteArray MakeRGBProfile(double version, const char* description = nullptr)
{
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    if (description) {
        cmsMLU* text = cmsMLUalloc(nullptr, 1);
        cmsMLUsetASCII(text, "en", "US", description);
        // cmsWriteTag stores its own copy of the text, so the MLU can be freed before the profile
        // is saved.
        cmsWriteTag(profile, cmsSigProfileDescriptionTag, text);
        cmsMLUfree(text);
    }
    cmsSetProfileVersion(profile, version);
    cmsUInt32Number size = 0;
    // With no buffer, the call only reports the size needed. The second call fills a buffer of
    // exactly that size.
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(qsizetype(size), '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

class ProfileNavigationTest : public ToolkitTest {
protected:
    // The base class goes first. A failed assertion here makes GoogleTest skip the test body, so
    // no test runs without its folder.
    void SetUp() override
    {
        ToolkitTest::SetUp();
        ASSERT_TRUE(mFiles.isValid());
    }

    // Returns the full path of the written file. The QFile closes when it goes out of scope, so
    // the bytes are on disk before a caller uses the path. The check is an EXPECT because ASSERT
    // macros need a function that returns void.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = mFiles.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QString Folder() const { return mFiles.path(); }

    // The names the dialog lists in its folder, once its model has read it.
    static QStringList Listed(QFileDialog* dialog, int expected)
    {
        // "listView" is the object name Qt's own widget dialog gives its list, so this lookup
        // depends on Qt's internals.
        auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
        QStringList names;
        (void)QTest::qWaitFor(
            [&] {
                // The lambda runs again on each poll, so names from the last one must go or they
                // would be counted twice.
                names.clear();
                QAbstractItemModel* model = list->model();
                for (int row = 0; row < model->rowCount(list->rootIndex()); ++row)
                    names.append(model->index(row, 0, list->rootIndex()).data().toString());
                // The model reads the folder in the background while the wait dispatches events.
                // After five seconds without enough names, the caller gets those found so far and
                // its own check fails on them.
                return names.size() >= expected;
            },
            5000);
        // Sorted by character code, so capitals come before small letters whatever order the view
        // uses.
        names.sort();
        return names;
    }
    // Replaces the selection with the rows of these names. A name that is not listed yet is
    // skipped silently, so call Listed first to wait for the rows.
    static void Select(QFileDialog* dialog, const QStringList& names)
    {
        auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
        QItemSelection selection;
        QAbstractItemModel* model = list->model();
        for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
            const QModelIndex index = model->index(row, 0, list->rootIndex());
            if (names.contains(index.data().toString()))
                selection.select(index, index);
        }
        // One call for the whole selection, so the dialog goes straight from the old set of files
        // to the new one.
        list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    const Bundle& bundle = ShippedBundle();

private:
    // GoogleTest builds a new fixture for each test, so every test gets an empty folder, deleted
    // with its files afterwards.
    QTemporaryDir mFiles;
};

TEST_F(ProfileNavigationTest, ListsFoldersAndProfilesByNameOrContent)
{
    const QByteArray profile = MakeRGBProfile(2.1);
    Write(QStringLiteral("PROFILE.ICC"), profile);
    // Without an extension, only its content can get this file listed.
    Write(QStringLiteral("display-profile"), profile);
    Write(QStringLiteral("notes.txt"), "not a profile at all");
    // Longer than the 128-byte header of an ICC profile, so it is not left out merely for being
    // too short to hold one.
    Write(QStringLiteral("lookalike.bin"), QByteArray(200, 'x'));
    ASSERT_TRUE(QDir(Folder()).mkdir(QStringLiteral("More profiles")));
    // The extension fits, but this is not a regular file, so the name alone must not get it
    // listed.
    ASSERT_EQ(::mkfifo(QFile::encodeName(Folder() + QStringLiteral("/pipe.icc")).constData(), 0600), 0);

    ProfileNavigation navigation(nullptr, bundle);
    QFileDialog* dialog = navigation.CreateDialog();
    dialog->setDirectory(Folder());
    // Three of the six entries are left. "More profiles" and "PROFILE.ICC" sort before
    // "display-profile" because of their capitals.
    EXPECT_EQ(Listed(dialog, 3),
              (QStringList {QStringLiteral("More profiles"), QStringLiteral("PROFILE.ICC"),
                            QStringLiteral("display-profile")}));
    // Label 0 is the dialog's title. Labels 1 to 6 name the preview's elements and 7 is the
    // pattern for the file size.
    EXPECT_EQ(dialog->windowTitle(), TesselInfo(&bundle).GetLabel(0));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
}

TEST_F(ProfileNavigationTest, ChooseOnlyForOneProfileThePrinterTakes)
{
    const QString v21 = Write(QStringLiteral("display-21.icc"), MakeRGBProfile(2.1));
    const QString v42 = Write(QStringLiteral("display-42.icc"), MakeRGBProfile(4.2));
    // Listed for its extension although it holds only zeros, so it reaches the Choose rule and
    // must fail there.
    Write(QStringLiteral("broken.icc"), QByteArray(300, '\0'));

    ProfileNavigation navigation(nullptr, bundle);
    navigation.SetSupportProfileVersion(kPrinterMin, kPrinterMax);
    EXPECT_TRUE(navigation.ValidateFile(v21));
    EXPECT_FALSE(navigation.ValidateFile(v42));

    QFileDialog* dialog = navigation.CreateDialog();
    dialog->setDirectory(Folder());
    // Also the wait that makes sure all three rows exist before Select looks for them.
    ASSERT_EQ(Listed(dialog, 3).size(), 3);
    QPushButton* choose = navigation.GetChooseButton();
    ASSERT_NE(choose, nullptr);
    EXPECT_FALSE(choose->isEnabled()) << "nothing selected yet";

    const struct {
        const char* name;
        QStringList selected;
        bool choosable;
        // Kept apart from choosable: a profile of the wrong version can still be looked at, while
        // two files at once give no preview.
        bool previewed;
    } kCases[] = {
        {"a 2.1.0 RGB display profile", {QStringLiteral("display-21.icc")}, true, true},
        {"a 4.2.0 profile for a 2.0.0-3.9.0 printer", {QStringLiteral("display-42.icc")}, false, true},
        {"a listed file that is no profile", {QStringLiteral("broken.icc")}, false, false},
        {"two files", {QStringLiteral("display-21.icc"), QStringLiteral("display-42.icc")}, false, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Select(dialog, c.selected);
        EXPECT_EQ(navigation.SelectedFiles().size(), c.selected.size());
        EXPECT_EQ(choose->isEnabled(), c.choosable);
        EXPECT_EQ(navigation.GetPreview()->HasProfile(), c.previewed);
        // Typing a name changes nothing of the rule.
        choose->setEnabled(true);
        // No events are dispatched after setEnabled(true), so a button that may not be used must
        // already be disabled again when that call returns.
        EXPECT_EQ(choose->isEnabled(), c.choosable);
    }
}

TEST_F(ProfileNavigationTest, SeveralProfilesWhenAllowed)
{
    const QString first = Write(QStringLiteral("a-21.icc"), MakeRGBProfile(2.1));
    const QString second = Write(QStringLiteral("b-21.icc"), MakeRGBProfile(2.1));
    Write(QStringLiteral("c-42.icc"), MakeRGBProfile(4.2));

    ProfileNavigation navigation(nullptr, bundle);
    navigation.SetSupportProfileVersion(kPrinterMin, kPrinterMax);
    // Set before CreateDialog, which is then expected to use ExistingFiles instead of the
    // ExistingFile mode seen without it.
    navigation.SetAllowsMultipleFiles(true);
    QFileDialog* dialog = navigation.CreateDialog();
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
    dialog->setDirectory(Folder());
    ASSERT_EQ(Listed(dialog, 3).size(), 3);
    QPushButton* choose = navigation.GetChooseButton();
    ASSERT_NE(choose, nullptr);
    const struct {
        const char* name;
        QStringList selected;
        bool choosable;
    } kCases[] = {
        {"two the printer takes", {QStringLiteral("a-21.icc"), QStringLiteral("b-21.icc")}, true},
        {"one of three it does not take",
         {QStringLiteral("a-21.icc"), QStringLiteral("b-21.icc"), QStringLiteral("c-42.icc")},
         false},
        {"one alone", {QStringLiteral("b-21.icc")}, true},
    };
    // Every selected file has to pass: the 4.2 profile disables Choose even beside two that the
    // printer takes.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Select(dialog, c.selected);
        EXPECT_EQ(choose->isEnabled(), c.choosable);
    }

    // The last case left only b-21.icc selected.
    Select(dialog, {QStringLiteral("a-21.icc"), QStringLiteral("b-21.icc")});
    // DoDialog blocks until the dialog closes, so the click is queued beforehand and runs in the
    // dialog's event loop.
    QTimer::singleShot(0, [&] { navigation.GetChooseButton()->click(); });
    ASSERT_TRUE(navigation.DoDialog());
    QStringList chosen = navigation.GetChosenFiles();
    // The order of the chosen files is not part of the test. Sorted, a-21.icc precedes b-21.icc,
    // as in the expected list.
    chosen.sort();
    EXPECT_EQ(chosen, (QStringList {first, second}));
}

TEST_F(ProfileNavigationTest, SpecialAndHugeFilesAreRefusedUnread)
{
    const QString pipe = Folder() + QStringLiteral("/pipe.icc");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString huge = Folder() + QStringLiteral("/huge.icc");
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Sparse: five gigabytes that take no room on the disk.
        ASSERT_TRUE(file.resize(qint64(5) << 30));
    }
    ProfileNavigation navigation(nullptr, bundle);
    ProfilePreview preview(bundle);
    const struct {
        const char* name;
        QString path;
        // The huge file is a regular one with a fitting extension, so it is listed, yet neither
        // validation nor the preview may accept it.
        bool listed;
    } kCases[] = {
        {"a named pipe (opening it would wait for a writer)", pipe, false},
        {"a device", QStringLiteral("/dev/zero"), false},
        {"a multi-gigabyte sparse file that is no profile", huge, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // One timer spans the listing, the validation and the preview of a path.
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(navigation.ShowsEntry(c.path), c.listed);
        EXPECT_FALSE(navigation.ValidateFile(c.path));
        preview.SetFile(c.path);
        EXPECT_FALSE(preview.HasProfile());
        // Not a timing target: a file read whole would take seconds, not this.
        EXPECT_LT(timer.elapsed(), 2000);
    }
}

TEST_F(ProfileNavigationTest, PreviewLayout)
{
    // The room above the text block is the height less 180 (two margins of
    // 10 and the 160 of the text block).
    const struct {
        const char* name;
        int height;
        // The icon is as large as the room allows, up to 128. The cases put the smallest room that
        // still gets an icon above 64 pixels and at most at 100.
        int iconSide; // 0: no icon
    } kCases[] = {
        {"64 pixels above the text block: no icon", 244, 0},
        {"100 pixels: an icon of 100", 280, 100},
        {"200 pixels: an icon of 128", 380, 128},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const QRect area(0, 0, 250, c.height);
        const ProfilePreview::Layout layout = ProfilePreview::ComputeLayout(area);
        // The top is the height less the block's 160 and the bottom margin of 10; the width is 250
        // less two margins. At height 380 the block starts at 210 and the icon ends at 137, which
        // leaves 138 to 209 for the diagram.
        EXPECT_EQ(layout.textBlock, QRect(10, c.height - 170, 230, 160));
        EXPECT_EQ(layout.icon.width(), c.iconSide);
        EXPECT_EQ(layout.icon.height(), c.iconSide);
        if (c.iconSide) {
            EXPECT_EQ(layout.icon.top(), 10);
            EXPECT_EQ(layout.icon.left(), (250 - c.iconSide) / 2);
        }
        // The diagram may be missing. Where there is one, it must not overlap the icon or the
        // text.
        if (!layout.diagram.isEmpty()) {
            EXPECT_GT(layout.diagram.top(), layout.icon.bottom());
            EXPECT_LT(layout.diagram.bottom(), layout.textBlock.top());
        }
    }
}

TEST_F(ProfileNavigationTest, PreviewShowsTheProfileAndCutsLongTextsAtTheirEnd)
{
    const QString longText = QStringLiteral("A very long description that begins plainly and goes on and on far past "
                                            "the width of any preview pane, ending here");
    // The temporary from toLatin1 lives until the whole statement ends, so the pointer stays valid
    // during the call.
    const QString path = Write(QStringLiteral("long.icc"), MakeRGBProfile(2.1, longText.toLatin1().constData()));
    ProfilePreview preview(bundle);
    preview.resize(250, 420);
    preview.SetFile(path);
    ASSERT_TRUE(preview.HasProfile());

    const std::vector<ProfilePreview::Element> elements = preview.LayoutElements(preview.rect());
    // All six, in order, inside the text block (which grows past 160 for a
    // font that needs it).
    ASSERT_EQ(elements.size(), 6u);
    TesselInfo info(&bundle);
    const int textHeight = preview.TextBlockHeight();
    EXPECT_GE(textHeight, ProfilePreview::kTextBlockHeight);
    // Uses the height the preview measured for its font; the fixed 160 could place the block's top
    // too low.
    const QRect textBlock = ProfilePreview::ComputeLayout(preview.rect(), textHeight).textBlock;
    for (size_t i = 0; i < elements.size(); ++i) {
        EXPECT_EQ(elements[i].label, info.GetLabel(int(i) + 1));
        EXPECT_GE(elements[i].labelRect.top(), textBlock.top());
        EXPECT_LE(elements[i].valueRect.bottom(), textBlock.bottom());
    }
    const QString shown = elements[0].value;
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // Without the ellipsis, the rest must be the beginning of the text, which rules out a cut in
    // the middle.
    EXPECT_TRUE(longText.startsWith(shown.chopped(1))) << shown.toStdString();
    EXPECT_EQ(elements[0].valueRect.left(), elements[0].labelRect.left() + ProfilePreview::kValueIndent);
    EXPECT_EQ(elements[1].value,
              info.GetLabel(7).replace(QStringLiteral("%d"), QLocale().toString(qulonglong(QFileInfo(path).size()))));

    // The gamut of sRGB: its primaries, as Little CMS sees them adapted to D50.
    // It comes beside the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !preview.IsComputingGamut(); }, 5000));
    // Checked before the dereference below, as a profile may yield no gamut.
    ASSERT_TRUE(preview.GetGamut());
    const ProfileGamut& gamut = *preview.GetGamut();
    ASSERT_EQ(gamut.primaries.size(), 3u);
    const QPointF kPrimaries[] = {{0.648, 0.331}, {0.321, 0.598}, {0.156, 0.066}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The tolerance is tight enough to tell adapted values from plain ones: sRGB's own green
        // has x = 0.300, which is 0.021 away from the 0.321 expected here.
        EXPECT_NEAR(gamut.primaries[size_t(i)].x(), kPrimaries[i].x(), 0.01);
        EXPECT_NEAR(gamut.primaries[size_t(i)].y(), kPrimaries[i].y(), 0.01);
    }
    // This is the D50 white. sRGB's own D65 white, at x = 0.3127, would fail.
    EXPECT_NEAR(gamut.white.x(), 0.3457, 0.005);
    EXPECT_NEAR(gamut.white.y(), 0.3585, 0.005);

    // Gray has no gamut to draw, nor has bytes that are no profile.
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    cmsHPROFILE gray = cmsCreateGrayProfile(cmsD50_xyY(), gamma);
    // The profile holds its own copy of the curve, so this can be freed before saving.
    cmsFreeToneCurve(gamma);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(gray, nullptr, &size);
    QByteArray grayBytes(qsizetype(size), '\0');
    cmsSaveProfileToMem(gray, grayBytes.data(), &size);
    cmsCloseProfile(gray);
    EXPECT_FALSE(ComputeProfileGamut(grayBytes));
    EXPECT_FALSE(ComputeProfileGamut(QByteArray(4096, '\0')));
}

TEST_F(ProfileNavigationTest, DoDialogReturnsTheChoiceAndRemembersTheFolder)
{
    const QString profile = Write(QStringLiteral("display.icm"), MakeRGBProfile(2.1));
    {
        ProfileNavigation navigation(nullptr, bundle);
        navigation.SetSupportProfileVersion(kPrinterMin, kPrinterMax);
        QTimer::singleShot(0, [] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        EXPECT_FALSE(navigation.DoDialog());
        // A marker value, to show that GetChosenFile leaves its argument alone when nothing was
        // chosen.
        QString path = QStringLiteral("untouched");
        EXPECT_FALSE(navigation.GetChosenFile(path));
        EXPECT_EQ(path, QStringLiteral("untouched"));
    }
    {
        ProfileNavigation navigation(nullptr, bundle);
        navigation.SetSupportProfileVersion(kPrinterMin, kPrinterMax);
        // Runs inside DoDialog, when the dialog exists. The order matters: change the folder, wait
        // for its rows, select, then click.
        QTimer::singleShot(0, [&] {
            auto* dialog = navigation.GetDialog();
            dialog->setDirectory(Folder());
            Listed(dialog, 1);
            Select(dialog, {QStringLiteral("display.icm")});
            navigation.GetChooseButton()->click();
        });
        ASSERT_TRUE(navigation.DoDialog());
        QString path;
        ASSERT_TRUE(navigation.GetChosenFile(path));
        EXPECT_EQ(path, profile);
    }
    // The next dialog opens where the last one was.
    ProfileNavigation next(nullptr, bundle);
    // Both earlier choosers are destroyed by now, so the folder must have been kept outside them.
    EXPECT_EQ(next.CreateDialog()->directory().absolutePath(), QDir(Folder()).absolutePath());
}

} // namespace
