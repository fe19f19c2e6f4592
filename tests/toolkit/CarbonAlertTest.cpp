// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToolkitTestSupport.h"

#include "support/TestBundle.h"
#include "toolkit/CarbonAlert.h"
#include "toolkit/CarbonWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Finds the alert once it is up and acts on it as a person would.
void WhenAlertShows(std::function<void(QMessageBox*)> act)
{
    // Show() blocks in an event loop of its own, so the action has to be armed beforehand and run
    // from inside that loop. An interval of 0 makes the timer look again on each turn until the
    // box is up.
    auto* timer = new QTimer;
    timer->setInterval(0);
    // act is captured by value because this function has returned by the time the timer fires.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // deleteLater, since deleting the timer here would destroy the lambda that is running,
            // along with act. Stopping it before act keeps it from firing again should act run
            // events while the box is still up.
            timer->deleteLater();
            timer->stop();
            act(box);
        }
    });
    timer->start();
}

// Goes by the "alertButton" property, not by position, as a message box orders its buttons by
// platform. A button without the property reads as 0 and matches none of the numbers used here.
// Returns null when nothing matches.
QAbstractButton* ButtonNumbered(QMessageBox* box, int number)
{
    for (QAbstractButton* button : box->buttons()) {
        if (button->property("alertButton").toInt() == number)
            return button;
    }
    return nullptr;
}

// The ASSERT leaves just this helper, before the null pointer is used; the calling test goes on.
void ClickButton(QMessageBox* box, int number)
{
    QAbstractButton* button = ButtonNumbered(box, number);
    ASSERT_NE(button, nullptr) << "no button " << number;
    button->click();
}

// Sent straight to the box, so it arrives before this returns and does not depend on which window
// has the focus.
void PressEscape(QMessageBox* box)
{
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(box, &escape);
}

using CarbonAlertTest = ToolkitTest;

TEST_F(CarbonAlertTest, ShowReturnsTheNumberOfTheButtonClicked)
{
    // configure runs before the alert is shown, act once it is up, and expected is what Show()
    // must return: 1 for the first button, 2 for Cancel, 3 for the other button.
    const struct {
        const char* name;
        std::function<void(CarbonAlert&)> configure;
        std::function<void(QMessageBox*)> act;
        int16_t expected;
    } kCases[] = {
        {"standard OK", [](CarbonAlert&) {}, [](QMessageBox* b) { ClickButton(b, 1); }, 1},
        {"Cancel of OK and Cancel", [](CarbonAlert& a) { a.SetCancelButtonText(CarbonAlert::ButtonText::Standard()); },
         [](QMessageBox* b) { ClickButton(b, 2); }, 2},
        {"the other button",
         [](CarbonAlert& a) {
             a.SetCancelButtonText(CarbonAlert::ButtonText::Standard());
             a.SetOtherButtonText(QStringLiteral("Other"));
         },
         [](QMessageBox* b) { ClickButton(b, 3); }, 3},
        {"Escape gives the cancel button",
         [](CarbonAlert& a) { a.SetCancelButtonText(CarbonAlert::ButtonText::Standard()); },
         [](QMessageBox* b) { PressEscape(b); }, 2},
        {"Return gives the default button, here Cancel",
         [](CarbonAlert& a) {
             // Button 1 is the risky choice here, so the default moves to 2, and 0 leaves the
             // alert without a cancel button. The act clicks whatever button the box itself holds
             // as its default.
             a.SetDefaultButtonText(QStringLiteral("ProfileIDCollisionOK"));
             a.SetCancelButtonText(CarbonAlert::ButtonText::Standard());
             a.SetDefaultButton(2);
             a.SetCancelButton(0);
         },
         [](QMessageBox* b) { b->defaultButton()->click(); }, 2},
        {"gone without a click, no cancel button: the second button, never Replace",
         [](CarbonAlert& a) {
             // The same set-up, but the box is destroyed while Show() is waiting, so there is no
             // click to report. The answer must then be the harmless 2 and not 1. With a lone OK
             // button, as in the next case, 1 is all that is left to return.
             a.SetDefaultButtonText(QStringLiteral("ProfileIDCollisionOK"));
             a.SetCancelButtonText(CarbonAlert::ButtonText::Standard());
             a.SetDefaultButton(2);
             a.SetCancelButton(0);
         },
         [](QMessageBox* b) { b->deleteLater(); }, 2},
        {"gone without a click, only OK", [](CarbonAlert&) {}, [](QMessageBox* b) { b->deleteLater(); }, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new alert for each case, so that buttons set for one do not carry over to the next.
        CarbonAlert alert(CarbonAlert::kAlertCautionAlert, QStringLiteral("DeleteButton"),
                          QStringLiteral("DeleteDescription"), &ShippedBundle());
        c.configure(alert);
        // Has to come before Show(), which does not return until the box has been answered or is
        // gone.
        WhenAlertShows(c.act);
        EXPECT_EQ(alert.Show(), c.expected);
        // A box left open would be picked up by the next case's timer in place of its own.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST_F(CarbonAlertTest, TypesIconsAndTexts)
{
    const struct {
        const char* name;
        int16_t type;
        QMessageBox::Icon icon;
    } kCases[] = {
        {"stop", CarbonAlert::kAlertStopAlert, QMessageBox::Critical},
        {"note", CarbonAlert::kAlertNoteAlert, QMessageBox::Information},
        {"caution", CarbonAlert::kAlertCautionAlert, QMessageBox::Warning},
        {"plain", CarbonAlert::kAlertPlainAlert, QMessageBox::NoIcon},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The first key has an entry in the bundle and the second has none, which covers both ways
        // a text is looked up.
        CarbonAlert alert(c.type, QStringLiteral("NoHelpError"), QStringLiteral("NoSuchExplanationKey"),
                          &ShippedBundle());
        // The caller owns the box. It is inspected here without being shown, so nothing has to
        // answer it.
        std::unique_ptr<QMessageBox> box(alert.CreateMessageBox());
        EXPECT_EQ(box->icon(), c.icon);
        EXPECT_EQ(box->text(), ShippedBundle().CopyLocalizedString(QStringLiteral("NoHelpError")));
        // A key without an entry shows as itself.
        EXPECT_EQ(box->informativeText(), QStringLiteral("NoSuchExplanationKey"));
        // With Qt's default format, a text that looks like markup would be drawn as rich text.
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        // Initialised alerts have one button, the standard OK, numbered 1.
        ASSERT_EQ(box->buttons().size(), 1);
        EXPECT_EQ(box->buttons()[0]->property("alertButton").toInt(), 1);
        // Announced by its texts, not by the program's name in its title.
        EXPECT_EQ(box->accessibleName(), box->text());
        EXPECT_EQ(box->accessibleDescription(), box->informativeText());
    }
}

// An alert's texts wrap into lines of a readable width and of even length:
// neither a narrow column under a short title nor a last word alone.
TEST_F(CarbonAlertTest, TextsWrapIntoEvenReadableLines)
{
    // These are passed where a key is expected and, having no entry in the bundle, show as
    // themselves.
    const char* kTexts[] = {
        // Just the width of a line: it used to leave "ん。" alone below.
        "プロファイルはプリンタから削除されます。この操作は取り消せません。",
        "The profile is removed from the printer. This cannot be undone.",
        "The printer did not take the new profile; the old one is back. Its bytes are kept in "
        "the folder of replaced profiles until you remove them.",
    };
    for (const char* text : kTexts) {
        SCOPED_TRACE(text);
        CarbonAlert alert(CarbonAlert::kAlertCautionAlert, QStringLiteral("NoHelpError"), QString::fromUtf8(text),
                          &ShippedBundle());
        std::unique_ptr<QMessageBox> box(alert.CreateMessageBox());
        QLabel* label = nullptr;
        // The message box does not hand out its labels, so the right one is found by its text.
        for (QLabel* candidate : box->findChildren<QLabel*>())
            if (candidate->text() == QString::fromUtf8(text))
                label = candidate;
        ASSERT_NE(label, nullptr);
        // The alert's chosen line width is read from the label's minimum width, and the text is
        // laid out again below at that width.
        const int width = label->minimumWidth();
        const QFontMetrics metrics(label->font());
        // The limit is the larger of 60 letters "x" and 40 average characters, plus 2 pixels of
        // slack. With an x of 7 and an average of 8 pixels that is max(420, 320) + 2 = 422. The
        // second term takes over in fonts whose average character is more than one and a half
        // times as wide as an x.
        EXPECT_LE(width,
                  std::max(metrics.horizontalAdvance(QLatin1Char('x')) * 60, metrics.averageCharWidth() * 40) + 2);

        QTextLayout layout(label->text(), label->font());
        QTextOption option;
        // Japanese text has few spaces, so a line may also break inside a run of characters when
        // no word boundary fits.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        std::vector<qreal> lines;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width must be set before the next line is created, because it decides where that
            // line starts. createLine() gives an invalid line once the text is used up, which ends
            // the loop.
            line.setLineWidth(width);
            // The width the text really fills, not the width the line was given.
            lines.push_back(line.naturalTextWidth());
        }
        layout.endLayout();
        // One line, or lines whose last is not a stray word or two.
        if (lines.size() > 1)
            EXPECT_GE(lines.back(), 0.4 * *std::max_element(lines.begin(), lines.end()));
    }
}

TEST_F(CarbonAlertTest, OpensOverTheShownWindowWhenNoneIsActive)
{
    CarbonWindow window(new QWidget);
    window.GetWindowRef()->resize(400, 300);
    window.GetWindowRef()->show();
    // Makes sure the case is the intended one: with an active window, the box could get its parent
    // without a search among the shown ones.
    ASSERT_EQ(QApplication::activeWindow(), nullptr) << "the offscreen platform activates nothing by itself";
    CarbonAlert alert(CarbonAlert::kAlertNoteAlert, QStringLiteral("NoHelpError"), QString(), &ShippedBundle());
    // Declared after the window and so destroyed before it. A parent widget deletes its children,
    // which would leave this pointer holding a deleted box.
    std::unique_ptr<QMessageBox> box(alert.CreateMessageBox());
    EXPECT_EQ(box->parentWidget(), window.GetWindowRef()) << "without a parent it opens at a corner of the screen";
}

TEST_F(CarbonAlertTest, ErrorDialogIsAStopAlertThatReturnsOnlyAfterOK)
{
    // Captured by reference, which works because ErrorDialog does not return before the box is
    // answered.
    bool shown = false;
    WhenAlertShows([&](QMessageBox* box) {
        shown = true;
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        EXPECT_EQ(box->text(), ShippedBundle().CopyLocalizedString(QStringLiteral("PrinterUnavailable")));
        ClickButton(box, 1);
    });
    CarbonAlert::ErrorDialog(QStringLiteral("PrinterUnavailable"), QStringLiteral("PrinterUnavailableDesc"),
                             &ShippedBundle());
    // The checks inside the callback count for nothing unless it ran.
    EXPECT_TRUE(shown);
}

TEST_F(CarbonAlertTest, AResponderAnswersInsteadOfAPerson)
{
    // No timer is armed in this test, so the answer has to come from the responder and not from a
    // click.
    CarbonAlert::SetResponder([](const CarbonAlert& alert) {
        // The responder sees the localized title, not the key the button was given.
        EXPECT_EQ(alert.GetButtonTitle(1), ShippedBundle().CopyLocalizedString(QStringLiteral("ProfileIDCollisionOK")));
        return int16_t(1);
    });
    CarbonAlert alert(CarbonAlert::kAlertStopAlert, QStringLiteral("ProfileIDCollisionError"),
                      QStringLiteral("ProfileIDCollisionDesc"), &ShippedBundle());
    alert.SetDefaultButtonText(QStringLiteral("ProfileIDCollisionOK"));
    alert.SetCancelButtonText(CarbonAlert::ButtonText::Standard());
    EXPECT_EQ(alert.Show(), 1);
}

} // namespace

// Every alert's standard buttons drawn with one icon per kind: a new icon in
// each would leave its pixmaps in the pixmap cache.
TEST_F(CarbonAlertTest, StandardButtonsOfEveryAlertShareOneIconPerKind)
{
    const ScopedButtonIconsStyle buttonIcons;
    CarbonAlert alert(CarbonAlert::kAlertCautionAlert, QStringLiteral("NoHelpError"), QString(), &ShippedBundle());
    alert.SetCancelButtonText(CarbonAlert::ButtonText::Standard());
    // Both boxes exist at the same time, so the keys compared below belong to two live icons.
    std::unique_ptr<QMessageBox> first(alert.CreateMessageBox());
    std::unique_ptr<QMessageBox> second(alert.CreateMessageBox());
    for (const int number : {1, 2}) {
        SCOPED_TRACE(number);
        QAbstractButton* firstButton = ButtonNumbered(first.get(), number);
        QAbstractButton* secondButton = ButtonNumbered(second.get(), number);
        ASSERT_TRUE(firstButton && secondButton);
        // Two null icons have the same cache key, so without this check buttons lacking icons
        // would pass the comparison.
        ASSERT_FALSE(firstButton->icon().isNull());
        // Copies of one QIcon share a cache key, while icons made separately get different ones.
        EXPECT_EQ(firstButton->icon().cacheKey(), secondButton->icon().cacheKey());
    }
}
