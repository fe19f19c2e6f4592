// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToolkitTestSupport.h"

#include "toolkit/CarbonControl.h"
#include "toolkit/CarbonRadioButtons.h"
#include "toolkit/CarbonWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <memory>
#include <vector>

namespace {

// Drives toolkit controls against a window loaded from a test interface description and compares
// their answers with the Qt widgets underneath. Controls are looked up by a four-character
// signature and a number. The recording window and the recording control note the hits and
// commands that reach them, and their settable answers decide how far a hit travels. The fixture
// builds a fresh window for each test and drops it after the test's own controls have gone.
struct Hit {
    ControlID id;
    int16_t part;
};

class HitWindow : public CarbonWindow {
public:
    HitWindow() : CarbonWindow(TestUiBundle(), QStringLiteral("Controls"), QStringLiteral("ControlsWindow")) {}
    OSStatus HandleItemHit(QWidget*, ControlID id, int16_t part) override
    {
        hits.push_back({id, part});
        // Refusing by default lets an unconsumed hit travel on to become the button's command.
        return takesHits ? kNoErr : kEventNotHandledErr;
    }
    bool HandleCommand(uint32_t command) override
    {
        commands.push_back(command);
        return true;
    }
    std::vector<Hit> hits;
    std::vector<uint32_t> commands;
    bool takesHits = false;
};

class HitControl : public CarbonControl {
public:
    // The array reference admits only four characters plus the terminator, so a signature literal
    // of the wrong length does not compile.
    HitControl(CarbonWindow* window, const char (&signature)[5], int32_t number, OSStatus answer)
        : CarbonControl(window, FourCharCode(signature), number), mAnswer(answer)
    {
        // Without this registration the object could still change the control but would receive no
        // hits.
        RegisterForControlEvents({{kEventClassControl, kEventControlHit}});
    }
    OSStatus HandleItemHit(QWidget*, ControlID, int16_t) override
    {
        ++hits;
        return mAnswer;
    }
    int hits = 0;

private:
    OSStatus mAnswer;
};

class CarbonControlTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        window = std::make_unique<HitWindow>();
        ASSERT_TRUE(window->IsLoaded());
    }
    void TearDown() override
    {
        window.reset();
        ToolkitTest::TearDown();
    }
    template <class T>
    T* Widget(const char* name)
    {
        // Finds the Qt widget by object name, bypassing the toolkit; a wrong name or type gives
        // null.
        return window->GetWindowRef()->findChild<T*>(name);
    }

    std::unique_ptr<HitWindow> window;
};

TEST_F(CarbonControlTest, AMissingControlIsValidNeverAndEveryOperationIsANoOp)
{
    // No widget carries this pair, so the calls below must leave everything alone rather than
    // dereference a missing widget.
    CarbonControl missing(window.get(), FourCharCode("Nope"), 7);
    EXPECT_FALSE(missing.IsValid());
    EXPECT_EQ(missing.GetControlRef(), nullptr);
    missing.SetText(QStringLiteral("text"));
    missing.SetText(12);
    missing.SetTitle(42u);
    missing.SetValue(3);
    missing.SetMaxValue(9);
    missing.Hide();
    missing.Disable();
    missing.Invalidate();
    missing.SetTextWithTruncation(QStringLiteral("long text"));
    EXPECT_EQ(missing.GetValue(), 0);
    EXPECT_EQ(missing.CopyText(), QString());
    EXPECT_FALSE(missing.IsActive());
    // A recognisable rectangle proves that GetBounds leaves its argument untouched instead of
    // zeroing it.
    QRect bounds(1, 2, 3, 4);
    missing.GetBounds(bounds);
    EXPECT_EQ(bounds, QRect(1, 2, 3, 4));

    // A control of the same number but another signature is another control.
    EXPECT_FALSE(CarbonControl(window.get(), FourCharCode("Desc"), 1).IsValid());
    EXPECT_TRUE(CarbonControl(window.get(), FourCharCode("Desc"), 0).IsValid());
}

TEST_F(CarbonControlTest, ValuesAreStoredAsSixteenBitSignedNumbers)
{
    CarbonControl slider(window.get(), FourCharCode("Slid"), 0);
    ASSERT_TRUE(slider.IsValid());
    // Storing keeps the low 16 bits and reads them as signed: 70000 - 65536 = 4464, 40000 - 65536
    // = -25536, and -40000 + 65536 = 25536.
    const struct {
        const char* name;
        int32_t set;
        int32_t stored;
    } kCases[] = {
        {"fits", 1234, 1234},
        {"negative", -5, -5},
        {"above 16 bits keeps the low 16", 70000, 4464},
        {"above the signed range wraps negative", 40000, -25536},
        {"below the signed range wraps positive", -40000, 25536},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        slider.SetValue(c.set);
        EXPECT_EQ(slider.GetValue(), c.stored);
        // The widget must hold the wrapped number as well, so its range has to include these
        // values, or QSlider would clamp them.
        EXPECT_EQ(Widget<QSlider>("slider")->value(), c.stored);
    }
}

TEST_F(CarbonControlTest, ValuesOfEachKindOfControl)
{
    const struct {
        const char* name;
        const char* signature;
        int32_t number;
        int32_t set;
        int32_t got;
    } kCases[] = {
        {"check box set", "Chek", 1, 1, 1},
        {"check box cleared", "Chek", 1, 0, 0},
        {"pop-up items count from 1", "Popu", 0, 2, 2},
        {"progress bar", "Prog", 0, 40, 40},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each object is new, yet the value outlives it because it is kept in the widget; the
        // pop-up check after the loop relies on that.
        CarbonControl control(window.get(), GetOSTypeFromString(c.signature), c.number);
        ASSERT_TRUE(control.IsValid());
        control.SetValue(c.set);
        EXPECT_EQ(control.GetValue(), c.got);
    }
    EXPECT_EQ(Widget<QComboBox>("popup")->currentText(), QStringLiteral("Two"));
    CarbonControl popup(window.get(), FourCharCode("Popu"), 0);
    // The limits follow the item positions, starting at 1 rather than at Qt's index 0.
    EXPECT_EQ(popup.GetMinValue(), 1);
    EXPECT_EQ(popup.GetMaxValue(), 3);
}

TEST_F(CarbonControlTest, TextAndTitles)
{
    CarbonControl label(window.get(), FourCharCode("Desc"), 0);
    CarbonControl edit(window.get(), FourCharCode("Name"), 0);
    CarbonControl button(window.get(), FourCharCode("Okay"), 1);
    CarbonControl group(window.get(), FourCharCode("Grup"), 0);

    for (CarbonControl* control : {&label, &edit, &button, &group}) {
        control->SetText(QStringLiteral("Stylus <b>Pro</b>"));
        EXPECT_EQ(control->CopyText(), QStringLiteral("Stylus <b>Pro</b>"));
    }
    // A printer's name in a label is shown as it came, not as markup.
    EXPECT_EQ(Widget<QLabel>("description")->textFormat(), Qt::PlainText);

    button.SetTitle(42u);
    EXPECT_EQ(Widget<QPushButton>("okay")->text(), QStringLiteral("42"));
    edit.SetText(-17);
    EXPECT_EQ(edit.CopyText(), QStringLiteral("-17"));
}

TEST_F(CarbonControlTest, TruncationKeepsTheBeginningAndTheEndAroundAnEllipsis)
{
    CarbonControl label(window.get(), FourCharCode("Desc"), 0);
    auto* widget = Widget<QLabel>("description");

    label.SetTextWithTruncation(QStringLiteral("Short"));
    EXPECT_EQ(label.CopyText(), QStringLiteral("Short"));

    const QString longText = QStringLiteral("Begin ") + QString(200, QLatin1Char('x')) + QStringLiteral(" end");
    label.SetTextWithTruncation(longText);
    const QString shown = label.CopyText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Begin"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("end"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(QFontMetrics(widget->font()).horizontalAdvance(shown), widget->contentsRect().width());
}

TEST_F(CarbonControlTest, TruncationIsRedoneFromTheFullTextWhenTheLabelIsResized)
{
    CarbonControl label(window.get(), FourCharCode("Desc"), 0);
    auto* widget = Widget<QLabel>("description");
    // Qt holds back resize events for hidden widgets, so the window has to be shown for the label
    // to react.
    window->GetWindowRef()->show();
    widget->resize(200, widget->height());
    const QString longText = QStringLiteral("Begin ") + QString(200, QLatin1Char('x')) + QStringLiteral(" end");
    label.SetTextWithTruncation(longText);
    const QString atFirst = label.CopyText();

    // The 3000 step comes after 120: had the label kept only its shortened text, widening could
    // not bring back the lost middle. Returning to 200 must match the first result exactly.
    const struct {
        const char* name;
        int width;
    } kCases[] = {
        {"narrower", 120},
        {"wide enough for all of it", 3000},
        {"back to where it began", 200},
        {"very narrow", 30},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        widget->resize(c.width, widget->height());
        ProcessPendingEvents();
        const QString shown = label.CopyText();
        // Computed from the full text each time, so an ellipsis made out of an already shortened
        // text would not match.
        const QString expected =
            QFontMetrics(widget->font()).elidedText(longText, Qt::ElideMiddle, widget->contentsRect().width());
        EXPECT_EQ(shown, expected);
        if (c.width == 3000)
            EXPECT_EQ(shown, longText);
        if (c.width == 200)
            EXPECT_EQ(shown, atFirst);
    }

    // Text set plainly afterwards is left as it is by later resizes.
    label.SetText(QStringLiteral("Plain text of its own"));
    // At 40 pixels the text would be cut if the label still tracked one set for truncation.
    widget->resize(40, widget->height());
    ProcessPendingEvents();
    EXPECT_EQ(label.CopyText(), QStringLiteral("Plain text of its own"));
}

TEST_F(CarbonControlTest, HitsReachTheControlThatAskedFirstThenTheWindowThenTheButtonsCommand)
{
    // The answers form a chain: kNoErr stops the hit, kEventNotHandledErr passes it on. With both
    // refusing, the window sees one hit and then one command.
    const struct {
        const char* name;
        OSStatus controlAnswer;
        bool windowTakes;
        int windowHits;
        size_t commands;
    } kCases[] = {
        {"the control consumes it", kNoErr, false, 0, 0},
        {"the control passes it to the window", kEventNotHandledErr, true, 1, 0},
        {"nobody takes it, so the button's command goes out", kEventNotHandledErr, false, 1, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Constructed inside the loop so that its registration ends with each case; a leftover one
        // could answer the next click.
        HitControl control(window.get(), "Okay", 1, c.controlAnswer);
        window->hits.clear();
        window->commands.clear();
        window->takesHits = c.windowTakes;
        Widget<QPushButton>("okay")->click();
        EXPECT_EQ(control.hits, 1);
        ASSERT_EQ(int(window->hits.size()), c.windowHits);
        if (c.windowHits) {
            EXPECT_EQ(window->hits[0].id, (ControlID {FourCharCode("Okay"), 1}));
            EXPECT_EQ(window->hits[0].part, kControlButtonPart);
        }
        ASSERT_EQ(window->commands.size(), c.commands);
        if (c.commands) {
            EXPECT_EQ(window->commands[0], kHICommandOK);
        }
    }
}

TEST_F(CarbonControlTest, OnlyTheRegisteredObjectGetsHitsAndOnlyWhileItLives)
{
    auto registered = std::make_unique<HitControl>(window.get(), "Chek", 1, kNoErr);
    // Copies only the base part: it names the same control but holds no registration of its own.
    CarbonControl copy = *registered;
    EXPECT_TRUE(copy.IsValid());
    Widget<QCheckBox>("check1")->click();
    EXPECT_EQ(registered->hits, 1);
    EXPECT_TRUE(window->hits.empty());

    // The copy is still alive after this, but the next hit goes to the window, so the registration
    // ended with its own object.
    registered.reset();
    Widget<QCheckBox>("check1")->click();
    ASSERT_EQ(window->hits.size(), 1u);
    EXPECT_EQ(window->hits[0].part, kControlCheckBoxPart);
}

TEST_F(CarbonControlTest, ChangesMadeThroughTheToolkitAreNoHits)
{
    // Qt emits change signals for values set by code as well, so the toolkit must keep these from
    // being reported as user hits.
    CarbonControl(window.get(), FourCharCode("Popu"), 0).SetValue(3);
    CarbonControl(window.get(), FourCharCode("Slid"), 0).SetValue(10);
    CarbonControl(window.get(), FourCharCode("Chek"), 2).SetValue(1);
    EXPECT_TRUE(window->hits.empty());

    // The user's change of a slider is one, with the part that moved it.
    Widget<QSlider>("slider")->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    ASSERT_EQ(window->hits.size(), 1u);
    // Adding a step reports the down-button part, although the value rises.
    EXPECT_EQ(window->hits[0].part, kControlDownButtonPart);
}

TEST_F(CarbonControlTest, RadioButtonsMakeOneChoice)
{
    CarbonRadioButtons boxes;
    for (int32_t n = 1; n <= 3; ++n)
        boxes.AddControl(CarbonControl(window.get(), FourCharCode("Chek"), n));

    // With nothing checked the value is the number of boxes plus one: 3 + 1 = 4.
    EXPECT_EQ(boxes.GetValue(), 4);
    Widget<QCheckBox>("check1")->setChecked(true);
    // Setting the widgets directly leaves two boxes on; the lowest position wins, giving 1.
    Widget<QCheckBox>("check3")->setChecked(true);
    EXPECT_EQ(boxes.GetValue(), 1);

    // Numbers count from 1, so 0 and 5 both select none of the three boxes and read back as 4.
    const struct {
        const char* name;
        uint32_t number;
        int32_t value;
    } kCases[] = {
        {"second", 2, 2},
        {"zero clears all", 0, 4},
        {"past the end clears all", 5, 4},
        {"third", 3, 3},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        boxes.SetValue(c.number);
        EXPECT_EQ(boxes.GetValue(), c.value);
    }
    boxes.SetValue(ControlID {FourCharCode("Chek"), 1});
    EXPECT_EQ(boxes.GetValue(), 1);
    // The loop left the third box on, so choosing the first must turn it off.
    EXPECT_FALSE(Widget<QCheckBox>("check3")->isChecked());

    // Exclusive radio buttons can be cleared too.
    CarbonRadioButtons radios;
    radios.AddControl(CarbonControl(window.get(), FourCharCode("Radi"), 1));
    radios.AddControl(CarbonControl(window.get(), FourCharCode("Radi"), 2));
    radios.SetValue(2u);
    EXPECT_EQ(radios.GetValue(), 2);
    // Qt refuses to uncheck the chosen button of an exclusive group, so a plain uncheck would
    // leave radio2 on.
    radios.SetValue(0u);
    // Two buttons, none on: 2 + 1 = 3.
    EXPECT_EQ(radios.GetValue(), 3);
    EXPECT_FALSE(Widget<QRadioButton>("radio2")->isChecked());
}

TEST_F(CarbonControlTest, VisibilityEnablingAndTheEmbeddingControl)
{
    CarbonControl radio(window.get(), FourCharCode("Radi"), 1);
    radio.Disable();
    EXPECT_FALSE(radio.IsActive());
    radio.Enable();
    EXPECT_TRUE(radio.IsActive());
    radio.Hide();
    // isHidden reads the widget's own flag, so the result does not depend on the window being on
    // screen.
    EXPECT_TRUE(radio.GetControlRef()->isHidden());
    radio.Show();
    EXPECT_FALSE(radio.GetControlRef()->isHidden());

    EXPECT_EQ(radio.GetSuperControl(), Widget<QWidget>("group"));
    EXPECT_EQ(CarbonControl(window.get(), FourCharCode("Desc"), 0).GetSuperControl(), nullptr);

    QRect bounds;
    radio.GetBounds(bounds);
    EXPECT_EQ(bounds, QRect(20, 185, 80, 20));
}

} // namespace
