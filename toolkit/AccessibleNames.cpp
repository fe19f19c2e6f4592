// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/AccessibleNames.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStyle>
#include <QTabBar>

namespace {

// The name this filter gave a widget; any other name is the program's own.
constexpr char kGivenName[] = "_mnemonicFreeName";

// amp must be the index of an ampersand. In "アドレス(&A):" it is 5, with the parentheses at 4 and 7.
// The bounds are tested before any neighbour is read, so a mark at either end of the text is
// simply not a match. Opening and closing are tested separately, so a half-width one may pair with
// a full-width one, and "(&&)" is left out as a literal ampersand.
bool IsParenthesisedMnemonic(const QString& text, qsizetype amp)
{
    const auto open = [](QChar c) { return c == u'(' || c == u'\uFF08'; };
    const auto close = [](QChar c) { return c == u')' || c == u'\uFF09'; };
    return amp > 0 && amp + 2 < text.size() && open(text[amp - 1]) && text[amp + 1] != u'&' && close(text[amp + 2]);
}

bool HasParenthesisedMnemonic(const QString& text)
{
    // Stepping by two takes "&&" as one unit, so its second half is never mistaken for a mark.
    // After a single mark the step passes only its letter.
    for (qsizetype at = text.indexOf(u'&'); at >= 0; at = text.indexOf(u'&', at + 2)) {
        if (IsParenthesisedMnemonic(text, at))
            return true;
    }
    return false;
}

// Names widget after label text when that text has a parenthesised
// mnemonic; undoes its own name when the text no longer has one.
void Name(QWidget* widget, const QString& text)
{
    const QString given = widget->property(kGivenName).toString();
    const QString current = widget->accessibleName();
    // A name that is neither empty nor the one recorded here was set by the program and stays.
    if (!current.isEmpty() && current != given)
        return;
    // An empty name hands the widget back to Qt's own naming, which is right for text without a
    // parenthesised mnemonic.
    const QString wanted = HasParenthesisedMnemonic(text) ? MnemonicFreeText(text) : QString();
    // This runs on every repaint, so an unchanged name must cost nothing more.
    if (wanted == current)
        return;
    widget->setAccessibleName(wanted);
    // Must go with the line above. Without the record, the next call would take this name for the
    // program's own and stop following the label.
    widget->setProperty(kGivenName, wanted);
}

// Tabs are not widgets, so their names are set by index on the bar and there is no property to
// record them in.
void NameTabs(QTabBar* bar)
{
    for (int i = 0; i < bar->count(); ++i) {
        const QString text = bar->tabText(i);
        if (HasParenthesisedMnemonic(text))
            bar->setAccessibleTabName(i, MnemonicFreeText(text));
    }
}

// Sorts an object by the kind of text it shows; objects of other classes pass through untouched.
// Check boxes and radio buttons come in as QAbstractButton.
void NameAfterLabel(QObject* object)
{
    if (auto* button = qobject_cast<QAbstractButton*>(object)) {
        Name(button, button->text());
    } else if (auto* label = qobject_cast<QLabel*>(object)) {
        // A label's mnemonic leads to its buddy, so a label without one is passed over. With one,
        // the label and the field it describes get the same name.
        if (QWidget* buddy = label->buddy()) {
            Name(label, label->text());
            Name(buddy, label->text());
        }
    } else if (auto* group = qobject_cast<QGroupBox*>(object)) {
        Name(group, group->title());
    } else if (auto* bar = qobject_cast<QTabBar*>(object)) {
        NameTabs(bar);
    }
}

// Installed on the application, so it sees the events of all its widgets. It only looks: it
// returns false each time, and the event goes on to its receiver.
class MnemonicFreeNames final : public QObject {
public:
    using QObject::QObject;

protected:
    // A window names all it holds as it opens, pages not shown yet too; a
    // label's text can change at any time, and a change repaints it.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Nearly every event ends here, which keeps the filter cheap.
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::Paint)
            return false;
        NameAfterLabel(watched);
        // The walk through all descendants happens only when a window is shown. On a repaint just
        // the painted widget is looked at again.
        if (auto* window = qobject_cast<QWidget*>(watched); window && window->isWindow() && type == QEvent::Show) {
            for (QWidget* widget : window->findChildren<QWidget*>())
                NameAfterLabel(widget);
        }
        return false;
    }
};

// A menu item whose text carries a parenthesised mnemonic. Qt's own menu
// items take their name from the text with only the ampersand gone and
// cannot be renamed, so such an item is served by this one, which does
// what Qt's does (role, states, place, the press and show-menu actions,
// the shortcut as its key binding) with the name as it should be heard.
class MenuItemAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // The owner is the menu or menu bar that shows the action; place, visibility and focus are
    // worked out from it.
    MenuItemAccessible(QAction* action, QWidget* owner) : mAction(action), mOwner(owner) {}

    bool isValid() const override { return mAction && mOwner; }
    QObject* object() const override { return mAction; }
    QWindow* window() const override { return mOwner ? mOwner->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(mOwner); }
    QAccessibleInterface* child(int index) const override
    {
        // The one possible child is the submenu, at index 0.
        return index == 0 && mAction && mAction->menu() ? QAccessible::queryAccessibleInterface(mAction->menu())
                                                        : nullptr;
    }
    int childCount() const override { return mAction && mAction->menu() ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Compares the objects behind the interfaces, since two interface pointers need not be the
        // same for one menu.
        return child && mAction && mAction->menu() && child->object() == mAction->menu() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        if (!mAction)
            return {};
        switch (t) {
        case QAccessible::Name: return MnemonicFreeText(mAction->text());
        case QAccessible::Accelerator: return mAction->shortcut().toString(QKeySequence::NativeText);
        case QAccessible::Description: return mAction->statusTip();
        default: return {};
        }
    }
    // The name follows the action's text, so a client's attempt to set it is ignored.
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        QRect place;
        if (auto* bar = qobject_cast<QMenuBar*>(mOwner))
            place = bar->actionGeometry(mAction);
        else if (auto* menu = qobject_cast<QMenu*>(mOwner))
            place = menu->actionGeometry(mAction);
        // actionGeometry is relative to the owner, while accessibility wants screen coordinates.
        // With the owner at (100, 200), an item at (40, 0) is reported at (140, 200).
        return mOwner ? place.translated(mOwner->mapToGlobal(QPoint(0, 0))) : QRect();
    }
    QAccessible::Role role() const override
    {
        return mAction && mAction->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!mOwner || !mAction)
            return state;
        state.invisible = !mOwner->isVisible();
        // Items never hold keyboard focus themselves; the owner's active action stands for it.
        if (auto* bar = qobject_cast<QMenuBar*>(mOwner))
            state.focused = bar->activeAction() == mAction;
        else if (auto* menu = qobject_cast<QMenu*>(mOwner))
            state.focused = menu->activeAction() == mAction;
        state.hotTracked = mOwner->style()->styleHint(QStyle::SH_Menu_MouseTracking) != 0;
        state.disabled = mAction->isSeparator() || !mAction->isEnabled();
        state.checkable = mAction->isCheckable();
        state.checked = mAction->isChecked();
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: with two base classes the action interface lies at another address
        // than this object, and the caller gets only a void pointer to use as that interface.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        if (!mAction || mAction->isSeparator())
            return {};
        // An item offers one action: opening its submenu if it has one, else being pressed.
        return {mAction->menu() ? showMenuAction() : pressAction()};
    }
    void doAction(const QString& name) override
    {
        if (!mAction || !mAction->isEnabled())
            return;
        if (name == pressAction()) {
            mAction->trigger();
        } else if (name == showMenuAction()) {
            // Showing works as a toggle: a submenu already open is closed. Otherwise the item is
            // made the active one of its menu or bar.
            if (mAction->menu() && mAction->menu()->isVisible())
                mAction->menu()->hide();
            else if (auto* bar = qobject_cast<QMenuBar*>(mOwner))
                bar->setActiveAction(mAction);
            else if (auto* menu = qobject_cast<QMenu*>(mOwner))
                menu->setActiveAction(mAction);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override
    {
        const QString keys = text(QAccessible::Accelerator);
        return keys.isEmpty() ? QStringList() : QStringList {keys};
    }

private:
    // Both are guarded pointers, because a client may still hold this interface after the action
    // or its menu is deleted. They then turn null and isValid reports it.
    QPointer<QAction> mAction;
    QPointer<QWidget> mOwner;
};

// Qt calls this when it needs an interface for an object. Null means "not mine" and leaves the
// object to other factories or to Qt itself, so items without a parenthesised mnemonic keep Qt's
// own interface. Qt takes ownership of the one returned.
QAccessibleInterface* MenuItemFactory(const QString&, QObject* object)
{
    auto* action = qobject_cast<QAction*>(object);
    if (!action || !HasParenthesisedMnemonic(action->text()))
        return nullptr;
    // An action can be attached to other widgets as well, such as a tool bar. The first menu or
    // menu bar among them becomes the owner; with none, there is no menu item to describe.
    for (QObject* owner : action->associatedObjects()) {
        if (qobject_cast<QMenu*>(owner) || qobject_cast<QMenuBar*>(owner))
            return new MenuItemAccessible(action, static_cast<QWidget*>(owner));
    }
    return nullptr;
}

} // namespace

// Copies the text in one pass and decides at each ampersand: doubled, parenthesised or single.
// "R&&D" gives "R&D" and "&File" gives "File".
QString MnemonicFreeText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'&') {
            out += c;
        } else if (i + 1 < text.size() && text[i + 1] == u'&') {
            out += c;
            // Passes the second ampersand, which would otherwise be read as a mark of its own.
            ++i;
        } else if (IsParenthesisedMnemonic(text, i)) {
            // The opening parenthesis was copied before the mark was reached, so it is taken back
            // here.
            out.chop(1);
            // "Save (&S)" reads "Save".
            if (out.endsWith(u' '))
                out.chop(1);
            // Moves to the closing parenthesis, and the loop's own step goes past it. In "Save
            // (&S)" that is from 6 to 8, then 9, the end.
            i += 2;
        }
        // A lone mark before its letter just goes.
    }
    return out;
}

void InstallMnemonicFreeNames()
{
    static MnemonicFreeNames* sNames = nullptr;
    // Further calls change nothing, so filter and factory are installed once. A call before the
    // application object exists does nothing either and leaves a later call free to install them.
    if (!sNames && qApp) {
        // The application is the parent and deletes the filter with itself.
        sNames = new MnemonicFreeNames(qApp);
        qApp->installEventFilter(sNames);
        QAccessible::installFactory(MenuItemFactory);
    }
}
