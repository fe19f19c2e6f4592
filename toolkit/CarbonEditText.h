// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "toolkit/CarbonControl.h"

#include <QMetaObject>

class QKeyEvent;

enum class KeyFilterResult { Pass, Block };

// An edit field (a QLineEdit) with an optional limit on its length, numeric
// access, and a notice to its window on every change the user makes to the
// text (keys, paste, drop, input method, undo, or text set through the
// accessibility bus by a screen reader or an automation tool): the command
// whose code is the field's own signature. Keys that change nothing
// (arrows, a key refused by a full field) send none; text set by code
// through SetText sends none either.
//
// The limit counts UTF-16 units, as QString::size() does. A key that would
// add a character to a full field with nothing selected beeps and is dropped;
// any edit that leaves the text too long (a paste, a drop, an input method's
// committed text) is cut back to the limit with a beep, never between the two
// halves of a surrogate pair. Text set by code is not cut.
class CarbonEditText : public CarbonControl {
public:
    CarbonEditText(CarbonWindow* window, uint32_t signature, int32_t number);
    // The field's edits reach this object alone, so it is not copied.
    CarbonEditText(const CarbonEditText&) = delete;
    CarbonEditText& operator=(const CarbonEditText&) = delete;
    ~CarbonEditText() override;

    // The text read as a decimal number: leading blanks and a sign allowed,
    // reading stops at the first non-digit; 0 when there is no number.
    int32_t GetValue() override;
    // The number as decimal text.
    void SetValue(int32_t value) override;
    // Text set by code: no notice to the window, no cut to the limit.
    using CarbonControl::SetText;
    void SetText(const QString& text, bool redraw = true) override;
    // Key presses come here before the field sees them; a key that Filter
    // blocks stops here, every other goes on to the field untouched.
    OSStatus HandleEvent(QEvent* event) override;

    // 0 removes the limit.
    virtual void SetMaxCharacters(int32_t maximum);
    int32_t GetMaxCharacters() const { return mMaxCharacters; }
    virtual int32_t GetCharacterCount();
    virtual void Initialize();
    // Tells the window that the text has changed.
    virtual void ValueChanged();
    // Cuts the text back to the limit after an edit, keeping surrogate pairs whole.
    virtual void Validate();
    // Whether the key may reach the field: Block for a key that would add
    // text to a full field with no selection for it to replace.
    virtual KeyFilterResult Filter(const QKeyEvent& key);

    // Where the field's beeps go: QApplication::beep, unless a test installs
    // a counter. Null restores the system beep.
    using BeepFunction = void (*)();
    static void SetBeepFunction(BeepFunction beep);

private:
    static void Beep();
    void TextEdited();

    int32_t mMaxCharacters = 0;
    bool mCutting = false;
    bool mSettingText = false;
    QMetaObject::Connection mEdits;
};
