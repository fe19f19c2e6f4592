// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/CarbonControl.h"

#include "toolkit/CarbonWindow.h"
#include "toolkit/ToolkitRegistry.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSet>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>

using namespace toolkit_internal;

namespace {

// Hands the key presses of one widget to the control that asked for them.
class KeyForwarder final : public QObject {
public:
    // Reads and changes Qt widgets through a wrapper that looks its widget up by control ID and
    // picks the behaviour by testing the widget's class at run time. Text, value and range setters
    // run inside ChangeControl, so the signals they raise are not taken for user hits. Work that
    // must go on between calls is done by helper objects parented to the widget: one filters key
    // presses, another cuts shortened text again. A wrapper removes its own event registrations
    // when it is destroyed or assigned to, and a copy shares the widget but not the registrations.
    KeyForwarder(QWidget* widget, CarbonControl* control) : QObject(widget), mControl(control)
    {
        widget->installEventFilter(this);
    }
    CarbonControl* Control() const { return mControl; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        ScopedDispatch dispatch;
        return mControl->HandleEvent(event) == kNoErr;
    }

private:
    CarbonControl* mControl;
};

// A widget class outside this list gives an empty string, the same as no widget.
QString WidgetText(QWidget* widget)
{
    if (!widget)
        return {};
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text();
    if (auto* text = qobject_cast<QTextEdit*>(widget))
        return text->toPlainText();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        return plain->toPlainText();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    if (auto* group = qobject_cast<QGroupBox*>(widget))
        return group->title();
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->currentText();
    // A spin box's text() includes its prefix and suffix, so this can be more than the bare
    // number.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget))
        return spin->text();
    return {};
}

void SetWidgetText(QWidget* widget, const QString& text)
{
    CarbonControl::ChangeControl([&] {
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            // The format is set before the text, so a string that looks like HTML is shown with
            // its tags instead of being interpreted under QLabel's automatic detection.
            label->setTextFormat(Qt::PlainText);
            label->setText(text);
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            edit->setText(text);
        } else if (auto* rich = qobject_cast<QTextEdit*>(widget)) {
            rich->setPlainText(text);
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
            plain->setPlainText(text);
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            button->setText(text);
        } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            group->setTitle(text);
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            // Only an editable combo box has a field for arbitrary text; a fixed list is left as
            // it is.
            if (combo->isEditable())
                combo->setEditText(text);
        }
    });
}

// The text a label can show whole in its width, with the middle replaced by
// an ellipsis when it is too long.
QString ElidedToFit(QWidget* widget, const QString& text)
{
    // A label's text must fit inside its frame and margins.
    int width = widget->contentsRect().width();
    // The margin counts on both sides. A negative indent is QLabel's way of asking for a default,
    // not a width, so only a positive one is subtracted: a 100-pixel contents rectangle with
    // margin 2 and indent 3 leaves 100 - 4 - 6 = 90.
    if (auto* label = qobject_cast<QLabel*>(widget))
        width -= 2 * label->margin() + 2 * label->indent() * (label->indent() > 0);
    // Margins larger than the label would give a negative width, hence the floor of 0.
    return QFontMetrics(widget->font()).elidedText(text, Qt::ElideMiddle, std::max(width, 0));
}

// Keeps the full text of a control shown with middle truncation and cuts it
// again from the full text whenever the control's width or font changes. It
// belongs to the widget, so it works whichever wrapper set the text, and it
// stands down once the shown text is no longer the one it made.
class TruncationKeeper final : public QObject {
public:
    // Recognises the keeper by its object name, because the class has no meta-object of its own
    // for qobject_cast to test. The static_cast relies on no other child of the widget using that
    // name.
    static TruncationKeeper* Of(QWidget* widget)
    {
        for (QObject* child : widget->children()) {
            if (child->objectName() == QLatin1String(kName))
                return static_cast<TruncationKeeper*>(child);
        }
        return nullptr;
    }
    // Reusing the existing keeper stops repeated truncated texts from piling up event filters on
    // one widget. A new keeper is parented to the widget and dies with it.
    static TruncationKeeper* For(QWidget* widget)
    {
        if (TruncationKeeper* keeper = Of(widget))
            return keeper;
        return new TruncationKeeper(widget);
    }

    void Show(const QString& text)
    {
        mFull = text;
        mActive = true;
        Update();
    }
    // The keeper stays installed but idle, ready for the next Show.
    void Forget()
    {
        mActive = false;
        mFull.clear();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        // These are the changes that can alter how much text fits. A widget already has its new
        // geometry when its resize event arrives, so Update measures the new width.
        if (mActive && (type == QEvent::Resize || type == QEvent::FontChange || type == QEvent::StyleChange)) {
            // Text put there by other means is not ours to cut.
            if (WidgetText(mWidget) == mShown)
                Update();
            else
                Forget();
        }
        // The keeper only watches; the widget must still receive the event.
        return false;
    }

private:
    static constexpr const char* kName = "_carbonTruncation";

    explicit TruncationKeeper(QWidget* widget) : QObject(widget), mWidget(widget)
    {
        setObjectName(QLatin1String(kName));
        widget->installEventFilter(this);
        // The cut text must not hold the window at its width: a label in a
        // layout may shrink, and is cut again when it does.
        if (qobject_cast<QLabel*>(widget) && widget->minimumWidth() == 0)
            widget->setMinimumWidth(1);
    }
    void Update()
    {
        // mShown is recorded before the widget is changed, because eventFilter compares the two to
        // tell whether the visible text is still the keeper's own.
        mShown = ElidedToFit(mWidget, mFull);
        SetWidgetText(mWidget, mShown);
    }

    QWidget* mWidget;
    QString mFull;
    QString mShown;
    bool mActive = false;
};

QString DescribeID(ControlID id)
{
    return QStringLiteral("'%1' %2").arg(FourCharCodeToString(id.signature)).arg(id.id);
}

// Sets a button's check state even when it is one of an exclusive group,
// which would otherwise refuse to clear its only checked member.
void SetChecked(QAbstractButton* button, bool checked)
{
    if (!checked && button->autoExclusive() && button->isChecked()) {
        // Exclusivity is lifted only for this one change and then restored, so later clicks behave
        // as a group again. Checking a button needs no such detour, since Qt clears its siblings
        // itself.
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
    } else {
        button->setChecked(checked);
    }
}

} // namespace

// The lookup happens once, here, so a widget added to the window later is not picked up by an
// existing object. A null window is accepted and gives an object without a widget.
CarbonControl::CarbonControl(CarbonWindow* window, ControlID id) : mWindow(window), mID(id) { Lookup(); }

CarbonControl::CarbonControl(CarbonWindow* window, uint32_t signature, int32_t number)
    : CarbonControl(window, ControlID {signature, number})
{
}

// mRegistered stays false in the copy: the handlers were installed for the other object's address,
// and destroying the copy must not try to remove them.
CarbonControl::CarbonControl(const CarbonControl& other)
    : mWindow(other.mWindow), mControl(other.mControl), mID(other.mID), mValid(other.mValid)
{
}

CarbonControl& CarbonControl::operator=(const CarbonControl& other)
{
    // Self-assignment has to skip this block, or the object would drop its own event
    // registrations.
    if (this != &other) {
        // Events stay with the object that asked for them.
        Unregister();
        // The widget may be replaced only after Unregister, which searches the old widget's
        // children for this object's key forwarders.
        mWindow = other.mWindow;
        mControl = other.mControl;
        mID = other.mID;
        mValid = other.mValid;
    }
    return *this;
}

// The key forwarders hold a plain pointer to this object, so they must be gone before it is.
CarbonControl::~CarbonControl() { Unregister(); }

void CarbonControl::Lookup()
{
    QWidget* found = mWindow ? mWindow->FindControl(mID) : nullptr;
    mControl = found;
    // mValid remembers that the lookup succeeded, while mControl becomes null by itself if the
    // widget is destroyed later; IsValid requires both.
    mValid = found != nullptr;
    if (found)
        WireControl(found);
    else
        ReportMissing();
}

void CarbonControl::ReportMissing() const
{
    // Shared by all wrappers and keyed by ID and window name together, so the same ID missing from
    // two differently named windows is reported for each.
    static QSet<QString> sReported;
    QString where = QStringLiteral("no window");
    if (mWindow && mWindow->GetWindowRef())
        where = mWindow->GetWindowRef()->objectName();
    const QString what = DescribeID(mID) + QStringLiteral(" in ") + where;
    if (!sReported.contains(what)) {
        sReported.insert(what);
        qWarning("CarbonControl: no control %s", qPrintable(what));
    }
}

void CarbonControl::Unregister()
{
    if (!mRegistered)
        return;
    mRegistered = false;
    RemoveHandlers(this);
    // If the widget went first, it took its child forwarders with it and there is nothing left to
    // delete.
    if (mControl) {
        // findChildren<T> needs T's meta-object; the forwarder has none of
        // its own, so it would hand back every child.
        const QObjectList children = mControl->children();
        // Runs over a copy of the child list, because deleting a forwarder removes it from the
        // widget's own list during the loop.
        for (QObject* child : children) {
            auto* forwarder = dynamic_cast<KeyForwarder*>(child);
            // Several wrappers can listen to one widget, so only the forwarders that point to this
            // object are removed.
            if (forwarder && forwarder->Control() == this)
                delete forwarder;
        }
    }
}

bool CarbonControl::IsChangingControl() { return sChanging; }

void CarbonControl::SetTitle(const QString& title)
{
    QWidget* widget = mControl;
    if (!widget)
        return;
    // SetText enters ChangeControl a second time. That works because ChangeControl restores the
    // earlier flag instead of clearing it, so the flag stays true until the outer call ends.
    ChangeControl([&] {
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            button->setText(title);
        else if (auto* group = qobject_cast<QGroupBox*>(widget))
            group->setTitle(title);
        else if (widget->isWindow())
            widget->setWindowTitle(title);
        else
            SetText(title, true);
    });
}

void CarbonControl::SetTitle(uint32_t number) { SetTitle(QString::number(number)); }

QString CarbonControl::CopyText() { return WidgetText(mControl); }

void CarbonControl::SetText(int32_t number, bool redraw) { SetText(QString::number(number), redraw); }

void CarbonControl::SetText(const QString& text, bool redraw)
{
    QWidget* widget = mControl;
    if (!widget)
        return;
    // New text replaces a truncated one for good: a resize no longer redoes it.
    if (auto* keeper = TruncationKeeper::Of(widget))
        keeper->Forget();
    SetWidgetText(widget, text);
    if (redraw)
        widget->update();
}

void CarbonControl::SetTextWithTruncation(const QString& text, bool redraw)
{
    QWidget* widget = mControl;
    if (!widget)
        return;
    // Show replaces whatever full text the keeper held, so no Forget is needed first.
    TruncationKeeper::For(widget)->Show(text);
    if (redraw)
        widget->update();
}

void CarbonControl::SetTextColor(const QColor& color)
{
    QWidget* widget = mControl;
    if (!widget)
        return;
    // Labels, text fields and buttons draw their text with different palette roles; setting all
    // three avoids a test of the class. Without a colour group, setColor also covers the disabled
    // and inactive states.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

void CarbonControl::SetTextStyle(int16_t style)
{
    QWidget* widget = mControl;
    if (!widget)
        return;
    QFont font = widget->font();
    // All three attributes are set on every call, so a clear bit removes its attribute: style 5
    // gives bold and underline and turns italic off.
    font.setBold(style & 1);
    font.setItalic(style & 2);
    font.setUnderline(style & 4);
    widget->setFont(font);
}

void CarbonControl::SetTextFont(int16_t fontID)
{
    QWidget* widget = mControl;
    if (!widget)
        return;
    // Starts from the application's font for this kind of widget, not from the font it has now.
    // Repeated calls therefore do not shrink the text further (10 points gives 8.5 each time), but
    // bold, italic and underline set earlier are lost, so SetTextStyle belongs after this call.
    QFont font = QApplication::font(widget);
    // Anything but the system and application fonts is the small system font.
    if (fontID > 1)
        font.setPointSizeF(font.pointSizeF() * 0.85);
    widget->setFont(font);
}

int32_t CarbonControl::GetValue()
{
    QWidget* widget = mControl;
    if (!widget)
        return 0;
    // Widget classes not tested below keep this 0. In the item-based ones Qt's index of -1 for no
    // current item also becomes 0, and the first item becomes 1.
    int value = 0;
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        value = button->isChecked() ? 1 : 0;
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
        value = group->isChecked() ? 1 : 0;
    else if (auto* slider = qobject_cast<QAbstractSlider*>(widget))
        value = slider->value();
    else if (auto* spin = qobject_cast<QSpinBox*>(widget))
        value = spin->value();
    else if (auto* bar = qobject_cast<QProgressBar*>(widget))
        value = bar->value();
    else if (auto* combo = qobject_cast<QComboBox*>(widget))
        value = combo->currentIndex() + 1;
    else if (auto* tabs = qobject_cast<QTabWidget*>(widget))
        value = tabs->currentIndex() + 1;
    else if (auto* tabBar = qobject_cast<QTabBar*>(widget))
        value = tabBar->currentIndex() + 1;
    else if (auto* stack = qobject_cast<QStackedWidget*>(widget))
        value = stack->currentIndex() + 1;
    // A widget can hold more than 16 bits; the value then wraps, so a slider at 40000 reads as
    // -25536.
    return static_cast<int16_t>(value);
}

void CarbonControl::SetValue(int32_t value)
{
    QWidget* widget = mControl;
    if (!widget)
        return;
    // The control stores 16 bits.
    const int16_t stored = static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
    // Only the 16 stored bits count: 65536 becomes 0 and unchecks a button, and 65535 becomes -1.
    // Items are numbered from 1 and Qt's indexes from 0, so item 3 selects index 2, while 0 gives
    // index -1, which clears a combo box's selection.
    ChangeControl([&] {
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            SetChecked(button, stored != 0);
        else if (auto* group = qobject_cast<QGroupBox*>(widget))
            group->setChecked(stored != 0);
        else if (auto* slider = qobject_cast<QAbstractSlider*>(widget))
            slider->setValue(stored);
        else if (auto* spin = qobject_cast<QSpinBox*>(widget))
            spin->setValue(stored);
        else if (auto* bar = qobject_cast<QProgressBar*>(widget))
            bar->setValue(stored);
        else if (auto* combo = qobject_cast<QComboBox*>(widget))
            combo->setCurrentIndex(stored - 1);
        else if (auto* tabs = qobject_cast<QTabWidget*>(widget))
            tabs->setCurrentIndex(stored - 1);
        else if (auto* tabBar = qobject_cast<QTabBar*>(widget))
            tabBar->setCurrentIndex(stored - 1);
        else if (auto* stack = qobject_cast<QStackedWidget*>(widget))
            stack->setCurrentIndex(stored - 1);
    });
}

// Limits belong before the value. Sliders and spin boxes clamp a value to their range and progress
// bars ignore one outside it, so a slider still at Qt's default maximum of 99 turns SetValue(150)
// into 99.
void CarbonControl::SetMaxValue(int16_t value)
{
    QWidget* widget = mControl;
    // There is no null test because qobject_cast of a null pointer gives null, so without a widget
    // none of the branches is taken. Lowering the maximum can pull the current value down, and
    // ChangeControl covers the signal from that.
    ChangeControl([&] {
        if (auto* slider = qobject_cast<QAbstractSlider*>(widget))
            slider->setMaximum(value);
        else if (auto* spin = qobject_cast<QSpinBox*>(widget))
            spin->setMaximum(value);
        else if (auto* bar = qobject_cast<QProgressBar*>(widget))
            bar->setMaximum(value);
    });
}

void CarbonControl::SetMinValue(int16_t value)
{
    QWidget* widget = mControl;
    // A minimum above the current maximum makes Qt raise the maximum to match, and the value can
    // move with it.
    ChangeControl([&] {
        if (auto* slider = qobject_cast<QAbstractSlider*>(widget))
            slider->setMinimum(value);
        else if (auto* spin = qobject_cast<QSpinBox*>(widget))
            spin->setMinimum(value);
        else if (auto* bar = qobject_cast<QProgressBar*>(widget))
            bar->setMinimum(value);
    });
}

int16_t CarbonControl::GetMaxValue()
{
    QWidget* widget = mControl;
    if (auto* slider = qobject_cast<QAbstractSlider*>(widget))
        return static_cast<int16_t>(slider->maximum());
    if (auto* spin = qobject_cast<QSpinBox*>(widget))
        return static_cast<int16_t>(spin->maximum());
    if (auto* bar = qobject_cast<QProgressBar*>(widget))
        return static_cast<int16_t>(bar->maximum());
    // For item-based widgets the maximum is the item count, which matches the 1-based numbers of
    // GetValue: four items give 4.
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return static_cast<int16_t>(combo->count());
    if (auto* tabs = qobject_cast<QTabWidget*>(widget))
        return static_cast<int16_t>(tabs->count());
    if (auto* tabBar = qobject_cast<QTabBar*>(widget))
        return static_cast<int16_t>(tabBar->count());
    if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QGroupBox*>(widget))
        return 1;
    return 0;
}

int16_t CarbonControl::GetMinValue()
{
    QWidget* widget = mControl;
    if (auto* slider = qobject_cast<QAbstractSlider*>(widget))
        return static_cast<int16_t>(slider->minimum());
    if (auto* spin = qobject_cast<QSpinBox*>(widget))
        return static_cast<int16_t>(spin->minimum());
    if (auto* bar = qobject_cast<QProgressBar*>(widget))
        return static_cast<int16_t>(bar->minimum());
    // Items start at 1, so an empty combo box reports minimum 1 and maximum 0.
    if (qobject_cast<QComboBox*>(widget) || qobject_cast<QTabWidget*>(widget) || qobject_cast<QTabBar*>(widget))
        return 1;
    return 0;
}

void CarbonControl::Hide()
{
    if (mControl)
        mControl->hide();
}

void CarbonControl::Show()
{
    if (mControl)
        mControl->show();
}

void CarbonControl::Enable()
{
    if (mControl)
        mControl->setEnabled(true);
}

void CarbonControl::Disable()
{
    if (mControl)
        mControl->setEnabled(false);
}

void CarbonControl::Draw()
{
    // repaint draws before it returns, whereas the update call in Invalidate only schedules a
    // paint that Qt may merge with others.
    if (mControl)
        mControl->repaint();
}

void CarbonControl::Invalidate()
{
    if (mControl)
        mControl->update();
}

QWidget* CarbonControl::GetSuperControl()
{
    if (!mControl)
        return nullptr;
    // Containers without a control ID are passed over, and the walk stops before the window
    // itself, so the window is never returned even if it carries an ID.
    for (QWidget* parent = mControl->parentWidget(); parent && !parent->isWindow(); parent = parent->parentWidget()) {
        if (HasControlID(parent))
            return parent;
    }
    return nullptr;
}

void CarbonControl::RegisterForControlEvents(const std::vector<EventTypeSpec>& events)
{
    if (!mControl)
        return;
    // Kinds other than these two are skipped. mRegistered is set only when something was
    // installed, which is how Unregister knows whether there is anything to undo.
    for (const EventTypeSpec& type : events) {
        if (type.eventClass == kEventClassControl && type.eventKind == kEventControlHit) {
            AddHitHandler(mControl, this);
            mRegistered = true;
        } else if (type.eventClass == kEventClassKeyboard && type.eventKind == kEventRawKeyDown) {
            // The widget owns the forwarder as its parent, and Unregister finds it among the
            // children, so no pointer is kept. Qt runs the filter installed last first, so among
            // several listening wrappers the newest is asked first, and its kNoErr keeps the key
            // from the others.
            new KeyForwarder(mControl, this);
            mRegistered = true;
        }
    }
}

OSStatus CarbonControl::HandleEvent(QEvent* event)
{
    // Key presses from KeyForwarder also arrive here and are declined, which leaves them to the
    // widget; a subclass that wants them must override this method. The type test is also what
    // makes the cast below valid.
    if (event->type() != ControlHitEvent::StaticType())
        return kEventNotHandledErr;
    auto* hit = static_cast<ControlHitEvent*>(event);
    return HandleItemHit(hit->Control(), hit->ID(), hit->Part());
}

OSStatus CarbonControl::HandleItemHit(QWidget*, ControlID, int16_t) { return kEventNotHandledErr; }

void CarbonControl::GetBounds(QRect& rect) const
{
    if (!mControl)
        return;
    // mapTo adds up the offsets of all parents on the way to the window: a control at (10, 5) in a
    // panel at (20, 30) gives (30, 35). A control that is itself a window gives (0, 0).
    QWidget* window = mControl->window();
    rect = QRect(mControl->mapTo(window, QPoint(0, 0)), mControl->size());
}

// isEnabled is also false while an ancestor is disabled, so a false result does not mean that
// Disable was called on this control.
bool CarbonControl::IsActive() const { return mControl && mControl->isEnabled(); }
