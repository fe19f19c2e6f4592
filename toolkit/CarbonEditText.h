#pragma once

#include "toolkit/CarbonControl.h"

#include <QMetaObject>

class QKeyEvent;

enum class KeyFilterResult { Pass, Block };

// An edit field (a QLineEdit) with an optional limit on its length, numeric
// access, and a notice to its window on every keystroke: the command whose
// code is the field's own signature.
//
// The limit is kept in two places: a key that would add a character to a
// full field beeps and is dropped, and any edit that leaves the text too long
// (a paste, a drop, an input method) is cut back to the limit with a beep.
// Text set by code is not cut.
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
    // Key presses come here before the field sees them.
    OSStatus HandleEvent(QEvent* event) override;

    // 0 removes the limit.
    virtual void SetMaxCharacters(int32_t maximum);
    int32_t GetMaxCharacters() const { return mMaxCharacters; }
    virtual int32_t GetCharacterCount();
    virtual void Initialize();
    // Tells the window that the text may have changed.
    virtual void ValueChanged();
    // Cuts the text back to the limit after an edit.
    virtual void Validate();
    // Whether the key may reach the field.
    virtual KeyFilterResult Filter(const QKeyEvent& key);

    // Where the field's beeps go: QApplication::beep, unless a test installs
    // a counter. Null restores the system beep.
    using BeepFunction = void (*)();
    static void SetBeepFunction(BeepFunction beep);

private:
    static void Beep();

    int32_t mMaxCharacters = 0;
    QMetaObject::Connection mEdits;
};
