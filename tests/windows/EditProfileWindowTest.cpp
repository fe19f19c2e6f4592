// SPDX-License-Identifier: GPL-3.0-or-later
// The edit dialog's numbering and kinds, on a dialog loaded from the shipped
// interface file with a configured maximum of the test's choosing.

#include "IntegrationSupport.h"
#include "ToolkitTestSupport.h"

#include "base/FourCharCode.h"
#include "profile/PrinterText.h"
#include "profile/ProfileList.h"
#include "windows/EditProfileWindow.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTimer>
#include <QtTest/QTest>

namespace {

// The shipped resource folder with another "ZanMaxProfileID".
class MaximumBundle {
public:
    // Builds a temporary resource folder of just two files, the changed Info.json and the shipped
    // interface file, and opens a Bundle on it. The checks are EXPECT because ASSERT returns from
    // the function in a way that a constructor does not allow.
    explicit MaximumBundle(int maximum)
    {
        const QDir shipped(Bundle::Main().ResourceDir());
        QFile info(shipped.filePath(QStringLiteral("Info.json")));
        EXPECT_TRUE(info.open(QIODevice::ReadOnly));
        QJsonObject object = QJsonDocument::fromJson(info.readAll()).object();
        object.insert(QStringLiteral("ZanMaxProfileID"), maximum);
        QFile written(mDir.filePath(QStringLiteral("Info.json")));
        EXPECT_TRUE(written.open(QIODevice::WriteOnly));
        written.write(QJsonDocument(object).toJson());
        // Closed here so that the text has left QFile's buffer before the Bundle is made on the
        // folder.
        written.close();
        EXPECT_TRUE(QFile::copy(shipped.filePath(QStringLiteral("EditProfileAttributes.ui")),
                                mDir.filePath(QStringLiteral("EditProfileAttributes.ui"))));
        mBundle = std::make_unique<Bundle>(mDir.path());
    }
    const Bundle& Get() const { return *mBundle; }

private:
    // Declared before mBundle, so it is destroyed after it and the folder is there as long as the
    // Bundle is.
    QTemporaryDir mDir;
    std::unique_ptr<Bundle> mBundle;
};

// Adds a record of the kind for each number and returns the same list, so that calls can be
// nested: Used(kZanTypeRGB, {3}, Used(kZanTypeCMYKSim, {1, 2, 4})) gives one list with three
// CMYKSim records and then one RGB record. Without a list argument each call starts a new one.
std::shared_ptr<ProfileList> Used(ZanType kind, std::initializer_list<uint32_t> numbers,
                                  std::shared_ptr<ProfileList> list = std::make_shared<ProfileList>())
{
    for (uint32_t n : numbers) {
        auto record = std::make_unique<ColorProfile>();
        record->SetZanType(kind);
        record->SetProfileID(n);
        list->AddProfile(std::move(record));
    }
    return list;
}

class EditProfileWindowTest : public ToolkitTest {
protected:
    // The list goes in before the profile, so the used numbers are already there when
    // SetProfileInfo is called. mProfile is replaced by each call, so let go of the earlier dialog
    // before opening another, as the tests do.
    std::unique_ptr<EditProfileWindow> Open(const MaximumBundle& bundle, std::shared_ptr<const ProfileList> list,
                                            const QString& profilePath)
    {
        auto dialog = std::make_unique<EditProfileWindow>(bundle.Get(), QStringLiteral("EditProfileAttributes"),
                                                          QStringLiteral("Horizontal"), nullptr);
        EXPECT_TRUE(dialog->IsLoaded());
        dialog->SetProfileList(std::move(list));
        mProfile = std::make_unique<ColorProfile>(profilePath);
        dialog->SetProfileInfo(*mProfile);
        return dialog;
    }
    // b counts from 1 to 12 by place on the page, not by the number shown: on page 3, button 5
    // shows 29.
    static QAbstractButton* Button(EditProfileWindow& dialog, int b)
    {
        return qobject_cast<QAbstractButton*>(dialog.FindControl({FourCharCode("prid"), b}));
    }
    static QScrollBar* Scroller(EditProfileWindow& dialog)
    {
        return qobject_cast<QScrollBar*>(dialog.FindControl({FourCharCode("prsc"), 0}));
    }
    static QComboBox* Kinds(EditProfileWindow& dialog)
    {
        return qobject_cast<QComboBox*>(dialog.FindControl({FourCharCode("prtp"), 0}));
    }
    // The numbers the twelve buttons show, and which are marked used.
    static QString Labels(EditProfileWindow& dialog)
    {
        // Each label is the button's text, then * if marked used, < if chosen and - if disabled,
        // in that order: 1*< is a used number that is chosen all the same, 252- one that cannot be
        // chosen.
        QStringList labels;
        for (int b = 1; b <= 12; ++b) {
            QAbstractButton* button = Button(dialog, b);
            const bool marked = button->font().bold() && button->font().underline();
            labels << button->text() + (marked ? "*" : "") + (button->isChecked() ? "<" : "")
                    + (button->isEnabled() ? "" : "-");
        }
        return labels.join(' ');
    }

    ProfileFiles mFiles;
    std::unique_ptr<ColorProfile> mProfile;
};

// Each case opens a new dialog and checks the number it starts with: the lowest one not used by
// the profile's own kind, or 1 when all are used, on the page that holds it. Pages hold twelve
// numbers: 96 make 8 pages, 251 make 21, and number 14 is on page 2, which starts at 13.
TEST_F(EditProfileWindowTest, Numbering)
{
    const QString cmyk = mFiles.CmykOutput(QStringLiteral("press.icc"), "Press");
    const MaximumBundle twelve(12), ninetySix(96), full(251);
    const std::shared_ptr<ProfileList> none;
    const struct {
        const char* name;
        const MaximumBundle& bundle;
        std::shared_ptr<ProfileList> list;
        bool scrollerShown;
        int scrollerMax;
        int page;
        uint16_t chosen;
        QString labels;
    } kCases[] = {
        {"maximum 12: one page, no scroller", twelve, none, false, 0, 1, 1, "1< 2 3 4 5 6 7 8 9 10 11 12"},
        {"maximum 96: eight pages", ninetySix, none, true, 8, 1, 1, "1< 2 3 4 5 6 7 8 9 10 11 12"},
        {"used 1, 2 and 4 of the kind; 3 of another", ninetySix,
         Used(kZanTypeRGB, {3}, Used(kZanTypeCMYKSim, {1, 2, 4})), true, 8, 1, 3, "1* 2* 3< 4* 5 6 7 8 9 10 11 12"},
        {"used 1 to 13: page 2", ninetySix, Used(kZanTypeCMYKSim, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}), true, 8,
         2, 14, "13* 14< 15 16 17 18 19 20 21 22 23 24"},
        {"every number used: 1", twelve, Used(kZanTypeCMYKSim, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), false, 0, 1, 1,
         "1*< 2* 3* 4* 5* 6* 7* 8* 9* 10* 11* 12*"},
        {"maximum 251: a last page whose numbers past it are off", full, none, true, 21, 1, 1,
         "1< 2 3 4 5 6 7 8 9 10 11 12"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        auto dialog = Open(c.bundle, c.list, cmyk);
        EXPECT_EQ(dialog->GetProfileType(), kZanTypeCMYKSim);
        // isHidden tells whether the control itself was hidden; isVisible would be false in every
        // case, as the dialog is not shown.
        EXPECT_EQ(!Scroller(*dialog)->isHidden(), c.scrollerShown);
        if (c.scrollerShown) {
            EXPECT_EQ(Scroller(*dialog)->maximum(), c.scrollerMax);
        }
        EXPECT_EQ(Scroller(*dialog)->value(), c.page);
        EXPECT_EQ(dialog->GetProfileID(), c.chosen);
        EXPECT_EQ(Labels(*dialog), c.labels);
    }

    auto last = Open(full, none, cmyk);
    // Page 21 runs from 20 * 12 + 1 = 241 to 252, one past the maximum, so the last button is
    // disabled. No label has <, since the chosen number 1 is on another page.
    Scroller(*last)->setValue(21);
    EXPECT_EQ(Labels(*last), "241 242 243 244 245 246 247 248 249 250 251 252-");
    // The page names its numbers on screen and to a screen reader, up to the last there is.
    auto* page = qobject_cast<QLabel*>(last->FindControl({FourCharCode("prpg"), 0}));
    ASSERT_TRUE(page);
    const QString numbers = last->GetBundle()->CopyLocalizedString(QStringLiteral("NumberPagesName"));
    EXPECT_EQ(page->text(), numbers.arg(241).arg(251));
    EXPECT_EQ(Scroller(*last)->accessibleName(), page->text());
    Scroller(*last)->setValue(1);
    EXPECT_EQ(Scroller(*last)->accessibleName(), numbers.arg(1).arg(12));
}

// Follows one dialog through a chain of steps, each resting on the state the one before left: it
// starts with 1, 2 and 4 used for CMYKSim and 3 for RGB, and then 7 and 3 are blocked.
TEST_F(EditProfileWindowTest, PagesBlockingAndKindChanges)
{
    const MaximumBundle bundle(96);
    auto dialog = Open(bundle, Used(kZanTypeRGB, {3}, Used(kZanTypeCMYKSim, {1, 2, 4})),
                       mFiles.CmykOutput(QStringLiteral("press.icc"), "Press"));
    ASSERT_EQ(dialog->GetProfileID(), 3);

    // Turning the page selects nothing there; the chosen number stays.
    Scroller(*dialog)->setValue(3);
    EXPECT_EQ(Labels(*dialog), "25 26 27 28 29 30 31 32 33 34 35 36");
    EXPECT_EQ(dialog->GetProfileID(), 3) << "not the first number of the next page";
    Button(*dialog, 5)->click();
    EXPECT_EQ(dialog->GetProfileID(), 29);
    Scroller(*dialog)->setValue(1);
    EXPECT_EQ(dialog->GetProfileID(), 29);

    dialog->BlockProfileID(7);
    EXPECT_EQ(dialog->GetProfileID(), 29) << "another number is only marked";
    EXPECT_TRUE(dialog->IsNumberUsed(7));
    // Chooses 3 first, so that the next line blocks the chosen number itself: with 1 to 4 now
    // used, the choice moves to 5.
    Button(*dialog, 3)->click();
    dialog->BlockProfileID(3);
    EXPECT_EQ(dialog->GetChosenNumber(), 5u) << "the lowest free number";
    EXPECT_EQ(Labels(*dialog), "1* 2* 3* 4* 5< 6 7* 8 9 10 11 12");

    // The kind follows the menu, and the used numbers follow the kind.
    Kinds(*dialog)->setCurrentIndex(1);
    // setCurrentIndex changes the menu but does not emit activated, which Qt keeps for a user's
    // choice, so the test emits it.
    emit Kinds(*dialog)->activated(1);
    EXPECT_EQ(dialog->GetProfileType(), kZanTypePrinter);
    EXPECT_EQ(dialog->GetProfileID(), 1);
    EXPECT_EQ(Labels(*dialog), "1< 2 3 4 5 6 7 8 9 10 11 12");
    // Back to CMYKSim, where 1, 2 and 4 come from the list and 3 and 7 from BlockProfileID, so 5
    // is the lowest free number again.
    Kinds(*dialog)->setCurrentIndex(2);
    emit Kinds(*dialog)->activated(2);
    EXPECT_EQ(Labels(*dialog), "1* 2* 3* 4* 5< 6 7* 8 9 10 11 12") << "blocked numbers stay blocked for their kind";
}

TEST_F(EditProfileWindowTest, KindsTheProfileFits)
{
    const MaximumBundle bundle(251);
    // Gives the menu positions of the kinds that can be picked, counted from 1. With a model that
    // is not a QStandardItemModel every item counts as enabled.
    auto enabledItems = [](QComboBox* menu) {
        QList<int> items;
        auto* model = qobject_cast<QStandardItemModel*>(menu->model());
        for (int row = 0; row < menu->count(); ++row) {
            if (!model || model->item(row)->isEnabled())
                items << row + 1;
        }
        return items;
    };
    const struct {
        const char* name;
        QString path;
        ZanType kind;
        QList<int> items;
    } kCases[] = {
        {"RGB profile", mFiles.Rgb(QStringLiteral("rgb.icc"), "RGB"), kZanTypeRGB, {1}},
        {"CMYK output profile", mFiles.CmykOutput(QStringLiteral("cmyk.icc"), "CMYK"), kZanTypeCMYKSim, {2, 3}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        auto dialog = Open(bundle, nullptr, c.path);
        // For the CMYK profile this is item 3 of the menu, not the first one enabled: item 2 is
        // kZanTypePrinter.
        EXPECT_EQ(dialog->GetProfileType(), c.kind);
        EXPECT_EQ(enabledItems(Kinds(*dialog)), c.items);
        QWidget* change = dialog->FindControl({FourCharCode("chgp"), 0});
        ASSERT_TRUE(change);
        EXPECT_TRUE(change->isHidden()) << "no printer change unless allowed";
        dialog->SetAllowPrinterSelection(true);
        EXPECT_FALSE(change->isHidden());
    }
}

TEST_F(EditProfileWindowTest, CommentOfAtMost255Characters)
{
    const MaximumBundle bundle(251);
    auto dialog = Open(bundle, nullptr, mFiles.Rgb(QStringLiteral("rgb.icc"), QByteArray(300, 'd')));
    auto* field = qobject_cast<QLineEdit*>(dialog->FindControl({FourCharCode("comm"), 0}));
    ASSERT_TRUE(field);
    EXPECT_EQ(dialog->GetComments().size(), 255) << "a long description starts the comment cut to the limit";
    // Typing has to stop at the same limit as the cut above: of 300 key presses the last 45 add
    // nothing.
    field->clear();
    QTest::keyClicks(field, QString(300, QLatin1Char('x')));
    EXPECT_EQ(dialog->GetComments(), QString(255, QLatin1Char('x')));
}

// A profile whose texts run to megabytes: the dialog shows their start, and
// is laid out at once instead of after minutes.
TEST_F(EditProfileWindowTest, TextsOfMegabytesAreShownCut)
{
    const MaximumBundle bundle(251);
    const QByteArray description(4 << 20, 'd');
    const QByteArray copyright(4 << 20, 'c');
    const QString path = mFiles.Write(QStringLiteral("wordy.icc"),
                                      IccBuilder()
                                          .DeviceClass("mntr")
                                          .ColorSpace("RGB ")
                                          .Tag("desc", DescElement(description))
                                          .Tag("cprt", TextElement(copyright))
                                          .Build());
    auto dialog = Open(bundle, nullptr, path);
    const struct {
        uint32_t signature;
        const QByteArray& text;
    } kLabels[] = {{FourCharCode("desc"), description}, {FourCharCode("copy"), copyright}};
    for (const auto& shown : kLabels) {
        SCOPED_TRACE(shown.signature);
        auto* label = qobject_cast<QLabel*>(dialog->FindControl({shown.signature, 0}));
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), ShownText(QString::fromLatin1(shown.text)));
        // Checks the length apart from ShownText, which the line above relies on: a cut text is
        // one character longer than kShownTextLimit.
        EXPECT_EQ(label->text().size(), kShownTextLimit + 1);
    }
    EXPECT_EQ(dialog->GetComments().size(), 255);
}

TEST_F(EditProfileWindowTest, ReturnAcceptsAndEscapeCancels)
{
    const MaximumBundle bundle(251);
    // RunCarbonModalDialog returns true for a cancelled dialog, so the flag is its expected
    // result.
    for (const auto& [key, cancelled] : {std::pair {Qt::Key_Return, false}, std::pair {Qt::Key_Escape, true}}) {
        SCOPED_TRACE(cancelled ? "Escape" : "Return");
        auto dialog = Open(bundle, nullptr, mFiles.Rgb(QStringLiteral("rgb.icc"), "RGB"));
        QWidget* field = dialog->FindControl({FourCharCode("comm"), 0});
        ASSERT_TRUE(field);
        // A copy, as a lambda cannot capture a structured binding before C++20.
        const Qt::Key pressed = key;
        // Queued before the dialog runs, since RunCarbonModalDialog does not return until the
        // dialog ends; the key is pressed once its event loop is going. It goes to the comment
        // field, so this also checks that Return and Escape take effect while that field has the
        // focus.
        QTimer::singleShot(0, field, [field, pressed] {
            field->setFocus();
            QTest::keyClick(field, pressed);
        });
        EXPECT_EQ(CarbonModalDialog::RunCarbonModalDialog(dialog.get()), cancelled);
    }
}

} // namespace
