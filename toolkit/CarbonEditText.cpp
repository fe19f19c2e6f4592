// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/CarbonEditText.h"

#include "toolkit/CarbonWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>
#include <limits>

namespace {

const std::vector<EventTypeSpec> kEditTextEvents = {{kEventClassKeyboard, kEventRawKeyDown}};

// A key that inserts nothing: editing and movement keys (backspace, delete,
// the arrows, Home, End), Return, Tab, Escape and shortcuts. These pass even
// when the field is full; only a key that would add a character can overflow it.
bool InsertsNoText(const QKeyEvent& key)
{
    const QString text = key.text();
    if (text.isEmpty())
        return true;
    for (const QChar c : text) {
        if (!c.isPrint())
            return true;
    }
    return (key.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) != 0;
}

CarbonEditText::BeepFunction gBeep = nullptr;

} // namespace

void CarbonEditText::SetBeepFunction(BeepFunction beep) { gBeep = beep; }

void CarbonEditText::Beep()
{
    if (gBeep)
        gBeep();
    else
        QApplication::beep();
}

CarbonEditText::CarbonEditText(CarbonWindow* window, uint32_t signature, int32_t number)
    : CarbonControl(window, signature, number)
{
    Initialize();
}

CarbonEditText::~CarbonEditText()
{
    // The field may outlive this wrapper.
    QObject::disconnect(mEdits);
}

void CarbonEditText::Initialize()
{
    RegisterForControlEvents(kEditTextEvents);
    mMaxCharacters = 0;
    if (auto* field = As<QLineEdit>()) {
        // Every change but our own SetText: the user's edits, whatever their
        // way in (keys, paste, drop, input method, undo), and text a screen
        // reader or an automation tool sets through the accessibility bus,
        // which reaches the field as code would (no textEdited).
        mEdits = QObject::connect(field, &QLineEdit::textChanged, field, [this] {
            if (!mSettingText)
                TextEdited();
        });
    }
}

void CarbonEditText::SetText(const QString& text, bool redraw)
{
    const bool outer = !mSettingText;
    mSettingText = true;
    CarbonControl::SetText(text, redraw);
    if (outer)
        mSettingText = false;
}

void CarbonEditText::SetMaxCharacters(int32_t maximum) { mMaxCharacters = maximum; }

int32_t CarbonEditText::GetCharacterCount() { return static_cast<int32_t>(CopyText().size()); }

OSStatus CarbonEditText::HandleEvent(QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return CarbonControl::HandleEvent(event);
    // A key the filter passes reaches the field as Qt delivers it; its change
    // of the text, if any, is told from textChanged.
    if (Filter(*static_cast<QKeyEvent*>(event)) == KeyFilterResult::Block)
        return kNoErr;
    return kEventNotHandledErr;
}

KeyFilterResult CarbonEditText::Filter(const QKeyEvent& key)
{
    if (InsertsNoText(key) || mMaxCharacters == 0)
        return KeyFilterResult::Pass;
    // A selection would be replaced by the key, so the field is not full then.
    if (const auto* field = As<QLineEdit>(); field && field->hasSelectedText())
        return KeyFilterResult::Pass;
    if (GetCharacterCount() > mMaxCharacters - 1) {
        Beep();
        return KeyFilterResult::Block;
    }
    return KeyFilterResult::Pass;
}

void CarbonEditText::TextEdited()
{
    // The cut below is an edit of its own; the notice goes out once.
    if (mCutting)
        return;
    Validate();
    ValueChanged();
}

void CarbonEditText::Validate()
{
    if (mMaxCharacters <= 0)
        return;
    const QString text = CopyText();
    if (text.size() <= mMaxCharacters)
        return;
    Beep();
    qsizetype cut = mMaxCharacters;
    // Half a character is no character: a pair split by the limit goes whole.
    if (text[cut - 1].isHighSurrogate() && text[cut].isLowSurrogate())
        --cut;
    auto* field = As<QLineEdit>();
    if (!field) {
        SetText(text.left(cut), false);
        return;
    }
    // Cut as an edit of the field's own, so that the cursor stays where the
    // edit left it (or at the new end) and undo still works.
    const int cursor = field->cursorPosition();
    mCutting = true;
    field->setSelection(int(cut), int(text.size() - cut));
    field->del();
    mCutting = false;
    field->setCursorPosition(std::min(cursor, int(cut)));
}

void CarbonEditText::ValueChanged() { SendCommandToWindow(GetWindow(), GetID().signature); }

int32_t CarbonEditText::GetValue()
{
    const QString text = CopyText();
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        // Past the 32-bit range the number stays at its limit.
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1)
            value = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int32_t>::max())
        value = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

void CarbonEditText::SetValue(int32_t value) { SetText(value, true); }
