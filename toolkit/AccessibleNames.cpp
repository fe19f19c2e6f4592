// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/AccessibleNames.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QTabBar>

namespace {

// The name this filter gave a widget; any other name is the program's own.
constexpr char kGivenName[] = "_mnemonicFreeName";

bool IsParenthesisedMnemonic(const QString& text, qsizetype amp)
{
    const auto open = [](QChar c) { return c == u'(' || c == u'\uFF08'; };
    const auto close = [](QChar c) { return c == u')' || c == u'\uFF09'; };
    return amp > 0 && amp + 2 < text.size() && open(text[amp - 1]) && text[amp + 1] != u'&' && close(text[amp + 2]);
}

bool HasParenthesisedMnemonic(const QString& text)
{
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
    if (!current.isEmpty() && current != given)
        return;
    const QString wanted = HasParenthesisedMnemonic(text) ? MnemonicFreeText(text) : QString();
    if (wanted == current)
        return;
    widget->setAccessibleName(wanted);
    widget->setProperty(kGivenName, wanted);
}

void NameTabs(QTabBar* bar)
{
    for (int i = 0; i < bar->count(); ++i) {
        const QString text = bar->tabText(i);
        if (HasParenthesisedMnemonic(text))
            bar->setAccessibleTabName(i, MnemonicFreeText(text));
    }
}

void NameAfterLabel(QObject* object)
{
    if (auto* button = qobject_cast<QAbstractButton*>(object)) {
        Name(button, button->text());
    } else if (auto* label = qobject_cast<QLabel*>(object)) {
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

class MnemonicFreeNames final : public QObject {
public:
    using QObject::QObject;

protected:
    // A window names all it holds as it opens, pages not shown yet too; a
    // label's text can change at any time, and a change repaints it.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::Paint)
            return false;
        NameAfterLabel(watched);
        if (auto* window = qobject_cast<QWidget*>(watched); window && window->isWindow() && type == QEvent::Show) {
            for (QWidget* widget : window->findChildren<QWidget*>())
                NameAfterLabel(widget);
        }
        return false;
    }
};

} // namespace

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
            ++i;
        } else if (IsParenthesisedMnemonic(text, i)) {
            out.chop(1);
            // "Save (&S)" reads "Save".
            if (out.endsWith(u' '))
                out.chop(1);
            i += 2;
        }
        // A lone mark before its letter just goes.
    }
    return out;
}

void InstallMnemonicFreeNames()
{
    static MnemonicFreeNames* sNames = nullptr;
    if (!sNames && qApp) {
        sNames = new MnemonicFreeNames(qApp);
        qApp->installEventFilter(sNames);
    }
}
