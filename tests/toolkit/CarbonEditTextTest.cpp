// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToolkitTestSupport.h"

#include "toolkit/CarbonEditText.h"
#include "toolkit/CarbonWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Drives an edit field wrapper through the QLineEdit it stands for and checks its character limit,
// its beep, the commands it sends to its window and its reading of numbers. Each test gets a new
// dialog and field from the fixture. Start() then sets the limit and the text and clears the
// recorded commands and the beep count, so a case counts just what its own input causes. Input
// goes to the QLineEdit as Qt events or calls; the outcome is read from the widget, from gBeeps
// and from the dialog's list of commands.
const uint32_t kAddress = FourCharCode("addr");
const uint32_t kChoose = FourCharCode("chse");

// Kept outside the fixture because CountBeep() is a free function with no fixture to reach.
// SetUp() and Start() set it back to zero.
int gBeeps = 0;
void CountBeep() { ++gBeeps; }

// Notes the commands and item hits that reach the window. Answering true and kNoErr marks them as
// handled, so they end here and are not passed on.
class EditDialog final : public CarbonWindow {
public:
    EditDialog() : CarbonWindow(TestUiBundle(), QStringLiteral("CarbonEditTextTest"), QStringLiteral("EditDialog")) {}
    bool HandleCommand(uint32_t command) override
    {
        commands.push_back(command);
        return true;
    }
    OSStatus HandleItemHit(QWidget*, ControlID id, int16_t) override
    {
        hits.push_back(id.signature);
        return kNoErr;
    }
    std::vector<uint32_t> commands;
    std::vector<uint32_t> hits;
};

class CarbonEditTextTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        gBeeps = 0;
        CarbonEditText::SetBeepFunction(CountBeep);
        mDialog = std::make_unique<EditDialog>();
        // The wrapper finds its control in the dialog's window by signature and number, so the
        // dialog has to exist first. If the control is not found, the assertion fails in SetUp()
        // and the test body does not run, which keeps Line() from being used without a widget.
        mField = std::make_unique<CarbonEditText>(mDialog.get(), kAddress, 0);
        ASSERT_TRUE(mField->IsValid());
        ShowAndActivate(mDialog->GetWindowRef());
    }
    void TearDown() override
    {
        // The field goes before the dialog whose control it wraps. The beep function is static and
        // would otherwise stay set after this test, so it is taken out as well.
        mField.reset();
        mDialog.reset();
        CarbonEditText::SetBeepFunction(nullptr);
        ToolkitTest::TearDown();
    }
    QLineEdit* Line() const { return mField->As<QLineEdit>(); }
    // Brings the field to a known state: limit, text, focus, and the caret after the last
    // character with nothing selected. The counters are cleared last so that nothing done here is
    // taken for the effect of a test's input. The text may be longer than the limit, since text
    // set by code is not cut.
    void Start(int32_t maximum, const QString& text)
    {
        mField->SetMaxCharacters(maximum);
        mField->SetText(text);
        Line()->setFocus();
        Line()->end(false);
        mDialog->commands.clear();
        gBeeps = 0;
    }

    std::unique_ptr<EditDialog> mDialog;
    std::unique_ptr<CarbonEditText> mField;
};

TEST_F(CarbonEditTextTest, LimitOnTypedKeys)
{
    struct Key {
        Qt::Key key;
        QString text;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    };
    const Key backspace {Qt::Key_Backspace, QStringLiteral("\b")};
    const Key forwardDelete {Qt::Key_Delete, QStringLiteral("\x7f")};
    const Key left {Qt::Key_Left, {}};
    const Key home {Qt::Key_Home, {}};
    const Key letter {Qt::Key_E, QStringLiteral("e")};
    const Key selectLeft {Qt::Key_Left, {}, Qt::ShiftModifier};
    const struct {
        const char* name;
        // Zero means no limit, as the last case shows.
        int32_t maximum;
        QString start;
        // Pressed in this order from the end of the text. With "abcd", Left twice puts the caret
        // after b, and Backspace then removes b, which gives "acd".
        std::vector<Key> keys;
        QString expected;
        int beeps;
        // The number of times kAddress must reach the dialog. Backspace and then a letter are two
        // changes; a letter typed over a selection is one; a refused letter is none.
        size_t changes;
    } kCases[] = {
        {"a letter into a full field beeps and is dropped",
         4,
         QStringLiteral("abcd"),
         {letter},
         QStringLiteral("abcd"),
         1,
         0},
        {"letters up to the limit go in", 4, QStringLiteral("ab"), {letter, letter}, QStringLiteral("abee"), 0, 2},
        {"backspace still works when full", 4, QStringLiteral("abcd"), {backspace}, QStringLiteral("abc"), 0, 1},
        {"arrows still move when full",
         4,
         QStringLiteral("abcd"),
         {left, left, backspace},
         QStringLiteral("acd"),
         0,
         1},
        {"forward delete still works when full",
         4,
         QStringLiteral("abcd"),
         {home, forwardDelete},
         QStringLiteral("bcd"),
         0,
         1},
        {"after a deletion a letter fits again",
         4,
         QStringLiteral("abcd"),
         {backspace, letter},
         QStringLiteral("abce"),
         0,
         2},
        {"a letter replaces a selection in a full field",
         4,
         QStringLiteral("abcd"),
         {selectLeft, letter},
         QStringLiteral("abce"),
         0,
         1},
        {"no limit", 0, QStringLiteral("abcdefghijkl"), {letter}, QStringLiteral("abcdefghijkle"), 0, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Start(c.maximum, c.start);
        for (const Key& key : c.keys)
            QTest::keyClick(Line(), key.key, key.modifiers);
        EXPECT_EQ(Line()->text(), c.expected);
        EXPECT_EQ(gBeeps, c.beeps);
        // The window hears of every change of the text, and only of those.
        EXPECT_EQ(mDialog->commands, std::vector<uint32_t>(c.changes, kAddress));
    }
}

// Text that comes in without a key press: the context menu's paste, a drop,
// an input method's committed text (how Japanese is typed), and text a
// screen reader or an automation tool sets through the accessibility bus.
TEST_F(CarbonEditTextTest, EveryWayInTellsTheWindowAndKeepsTheLimit)
{
    const QString grin = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two UTF-16 units
    // Plays an input method in two events: first the text still being composed, then an event that
    // ends the composing and commits the text. Composed text is not yet part of the line's text(),
    // so the one command expected below has to come from the commit.
    const auto commit = [](QLineEdit* line, const QString& text) {
        QInputMethodEvent composing(text, {});
        QApplication::sendEvent(line, &composing);
        QInputMethodEvent committed;
        committed.setCommitString(text);
        QApplication::sendEvent(line, &committed);
    };
    // A drop needs the drag to enter first, as it does on a desktop. The point lies two pixels
    // from the right edge, beyond the short text, so the dropped letters land after "ab" and not
    // inside it.
    const auto drop = [](QLineEdit* line, const QString& text) {
        QMimeData data;
        data.setText(text);
        const QPointF at(line->width() - 2, line->height() / 2);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(line, &enter);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(line, &dropped);
    };
    // Calls paste() directly, as the context menu does, so no key press is involved. The Ctrl+V
    // way is covered by PasteIsCutToTheLimit.
    const auto paste = [](QLineEdit* line, const QString& text) {
        QApplication::clipboard()->setText(text);
        line->paste();
    };
    // Replaces the whole text, from 0 to its present length, through the line's accessibility
    // interface. The assertion leaves just this lambda; the case's own checks still run
    // afterwards.
    const auto assistive = [](QLineEdit* line, const QString& text) {
        QAccessibleInterface* field = QAccessible::queryAccessibleInterface(line);
        ASSERT_TRUE(field && field->editableTextInterface());
        field->editableTextInterface()->replaceText(0, int(line->text().size()), text);
    };
    const struct {
        const char* name;
        std::function<void(QLineEdit*, const QString&)> enter;
        // Counted in UTF-16 units, not in visible characters. "abc" and the two units of grin
        // would make five, so with a limit of 4 the pair is dropped whole rather than split; "ab"
        // and grin make exactly four, and the z after them is dropped.
        int32_t maximum;
        QString start;
        QString text;
        QString expected;
        // One beep for each entry that is cut, however much is lost: "cdef" after "ab" with a
        // limit of 4 loses two letters and beeps once.
        int beeps;
    } kCases[] = {
        {"menu paste that fits", paste, 8, QStringLiteral("ab"), QStringLiteral("cd"), QStringLiteral("abcd"), 0},
        {"menu paste cut to the limit", paste, 4, QStringLiteral("ab"), QStringLiteral("cdef"), QStringLiteral("abcd"),
         1},
        {"input method", commit, 8, {}, QString::fromUtf8("日本語"), QString::fromUtf8("日本語"), 0},
        {"input method cut to the limit", commit, 4, QStringLiteral("ab"), QString::fromUtf8("日本語"),
         QString::fromUtf8("ab日本"), 1},
        {"drop cut to the limit", drop, 4, QStringLiteral("ab"), QStringLiteral("cdef"), QStringLiteral("abcd"), 1},
        {"a pair that does not fit goes whole", paste, 4, QStringLiteral("abc"), grin, QStringLiteral("abc"), 1},
        {"a pair that fits stays", commit, 4, QStringLiteral("ab"), grin + QStringLiteral("z"),
         QStringLiteral("ab") + grin, 1},
        {"set through the accessibility bus", assistive, 0, QStringLiteral("ab"), QStringLiteral("printer.local"),
         QStringLiteral("printer.local"), 0},
        {"set through the accessibility bus, cut to the limit",
         assistive,
         4,
         {},
         QStringLiteral("cdef9"),
         QStringLiteral("cdef"),
         1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Start(c.maximum, c.start);
        c.enter(Line(), c.text);
        EXPECT_EQ(Line()->text(), c.expected);
        EXPECT_EQ(gBeeps, c.beeps);
        // Exactly one command for each entry. That holds for a cut entry too, and even for the
        // pair that is dropped whole and leaves "abc" as it was.
        EXPECT_EQ(mDialog->commands, std::vector<uint32_t> {kAddress});
    }
}

TEST_F(CarbonEditTextTest, TypingAWordStopsAtTheLimit)
{
    Start(4, {});
    QTest::keyClicks(Line(), QStringLiteral("printer"));
    EXPECT_EQ(Line()->text(), QStringLiteral("prin"));
    // Typed letters are refused one by one: "prin" fills the field, and t, e and r beep once each.
    // A paste that is cut beeps once in all.
    EXPECT_EQ(gBeeps, 3);
    EXPECT_EQ(mField->GetCharacterCount(), 4);
}

TEST_F(CarbonEditTextTest, PasteIsCutToTheLimit)
{
    const struct {
        const char* name;
        int32_t maximum;
        QString start;
        QString expected;
        int beeps;
    } kCases[] = {
        {"eleven letters into a field of four", 4, {}, QStringLiteral("elev"), 1},
        {"pasted after existing text", 4, QStringLiteral("ab"), QStringLiteral("abel"), 1},
        {"no limit takes it all", 0, {}, QStringLiteral("elevenlette"), 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Start(c.maximum, c.start);
        // Eleven letters. After "ab" in a field of four there is room for two, so "abel" remains;
        // in an empty field the first four go in.
        QApplication::clipboard()->setText(QStringLiteral("elevenlette"));
        QTest::keyClick(Line(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(Line()->text(), c.expected);
        EXPECT_EQ(gBeeps, c.beeps);
    }
}

TEST_F(CarbonEditTextTest, TextSetByCodeIsNotCut)
{
    Start(4, {});
    // The limit holds for what the user enters, not for SetText(). All twelve characters stay in a
    // field limited to four, without a beep and without a command.
    mField->SetText(QStringLiteral("192.168.1.20"));
    EXPECT_EQ(mField->CopyText(), QStringLiteral("192.168.1.20"));
    EXPECT_EQ(gBeeps, 0);
    EXPECT_TRUE(mDialog->commands.empty()) << "code's own text tells the window nothing";
}

TEST_F(CarbonEditTextTest, ReturnStillReachesTheDialog)
{
    Start(4, QStringLiteral("abcd"));
    // The field is full, yet Return must not be treated as one more character: no beep, and the
    // key goes on to press the default button, whose hit the dialog records.
    QTest::keyClick(Line(), Qt::Key_Return);
    EXPECT_EQ(gBeeps, 0);
    EXPECT_EQ(mDialog->hits, std::vector<uint32_t> {kChoose}) << "the default button was pressed";
    EXPECT_TRUE(mDialog->commands.empty()) << "Return changes no text";
}

TEST_F(CarbonEditTextTest, FieldOutlivesASecondWrapper)
{
    Start(0, {});
    // A second wrapper on the same control sets a limit of 2 and goes away. The control has to
    // survive that, and the first wrapper, which has no limit, must still work on it: all five
    // letters go in.
    auto brief = std::make_unique<CarbonEditText>(mDialog.get(), kAddress, 0);
    brief->SetMaxCharacters(2);
    brief.reset();
    QTest::keyClicks(Line(), QStringLiteral("abcde"));
    EXPECT_EQ(Line()->text(), QStringLiteral("abcde")) << "a gone wrapper's limit no longer applies";
    EXPECT_EQ(gBeeps, 0);
}

TEST_F(CarbonEditTextTest, NumericValue)
{
    const struct {
        const char* name;
        QString text;
        // Leading blanks are skipped, a sign is accepted, and reading stops at the first character
        // that is no digit, so "12abc" gives 12. Without digits the value is 0, and a number
        // beyond the range of int32_t gives its maximum instead of wrapping round.
        int32_t value;
    } kCases[] = {
        {"plain number", QStringLiteral("42"), 42},
        {"trailing letters", QStringLiteral("12abc"), 12},
        {"leading blanks and a sign", QStringLiteral("  -7"), -7},
        {"plus sign", QStringLiteral("+9"), 9},
        {"empty", {}, 0},
        {"no digits", QStringLiteral("abc"), 0},
        {"too large", QStringLiteral("99999999999"), std::numeric_limits<int32_t>::max()},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        mField->SetText(c.text);
        EXPECT_EQ(mField->GetValue(), c.value);
    }
    mField->SetValue(-251);
    EXPECT_EQ(Line()->text(), QStringLiteral("-251"));
}

} // namespace
