#include "toolkit/CarbonEditText.h"

#include "toolkit/CarbonWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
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

void CarbonEditText::SetBeepFunction(BeepFunction beep)
{
    gBeep = beep;
}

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
        // Every edit the user makes, whatever its way in (keys, paste, drop,
        // input method, undo); text set by code does not come through here.
        mEdits = QObject::connect(field, &QLineEdit::textEdited, field, [this] { Validate(); });
    }
}

void CarbonEditText::SetMaxCharacters(int32_t maximum)
{
    mMaxCharacters = maximum;
}

int32_t CarbonEditText::GetCharacterCount()
{
    return static_cast<int32_t>(CopyText().size());
}

OSStatus CarbonEditText::HandleEvent(QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return CarbonControl::HandleEvent(event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (Filter(*key) == KeyFilterResult::Block) {
        ValueChanged();
        return kNoErr;
    }

    // The key takes effect first, so that the window's notice sees the new
    // text. The field gets it directly (past the event filters, ours
    // included); a key the field leaves (Return, Escape) stays unaccepted and
    // Qt passes it on to the dialog as usual.
    QWidget* field = GetControlRef();
    if (!field)
        return kEventNotHandledErr;
    QPointer<QWidget> guarded(field);
    key->accept();
    static_cast<QObject*>(field)->event(key);
    if (guarded)
        ValueChanged();
    return kNoErr;
}

KeyFilterResult CarbonEditText::Filter(const QKeyEvent& key)
{
    if (InsertsNoText(key) || mMaxCharacters == 0)
        return KeyFilterResult::Pass;
    // Judged on the length before the key, as if nothing were selected.
    if (GetCharacterCount() > mMaxCharacters - 1) {
        Beep();
        return KeyFilterResult::Block;
    }
    return KeyFilterResult::Pass;
}

void CarbonEditText::Validate()
{
    if (mMaxCharacters <= 0)
        return;
    QString text = CopyText();
    if (text.size() <= mMaxCharacters)
        return;
    Beep();
    text.truncate(mMaxCharacters);
    SetText(text, false);
}

void CarbonEditText::ValueChanged()
{
    SendCommandToWindow(GetWindow(), GetID().signature);
}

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

void CarbonEditText::SetValue(int32_t value)
{
    SetText(value, true);
}
