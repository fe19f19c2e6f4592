// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/NibLoader.h"

#include "base/Bundle.h"
#include "toolkit/NibIcons.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QStyle>
#include <QUiLoader>
#include <QWidget>

namespace {

// What draws a button box's standard icons: its style, and the style sheets
// over it. A style sheet gives its window a style of its own, made anew for
// every load, over the application's; that one cannot tell two loads alike.
// Null when a widget chose a style of its own under a style sheet: nothing
// then says which style the sheet's draws with.
QStyle* IconStyle(const QWidget* box, QString& sheets)
{
    bool ownStyle = false;
    for (const QWidget* widget = box; widget; widget = widget->parentWidget()) {
        sheets += widget->styleSheet() + QChar(u'\0');
        ownStyle = ownStyle || widget->testAttribute(Qt::WA_SetStyle);
    }
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
        sheets += application->styleSheet();
    if (!box->style()->inherits("QStyleSheetStyle"))
        return box->style();
    return ownStyle ? nullptr : QApplication::style();
}

} // namespace

// The style makes a new icon for every standard button, and the pixmap cache
// keys each drawn icon by its instance: a dialog opened again and again would
// add entries until the cache's limit. One icon per kind of button, for each
// style and style sheet, keeps the key, and so the entry, the same.
void ShareStandardButtonIcons(QWidget* window)
{
    static QHash<QString, QHash<int, QIcon>> sIcons;
    // Those of another style, or of one since deleted, are not this style's.
    static QPointer<QStyle> sStyle;
    for (QDialogButtonBox* box : window->findChildren<QDialogButtonBox*>()) {
        QString sheets;
        QStyle* style = IconStyle(box, sheets);
        if (!style)
            continue;
        if (sStyle != style) {
            sIcons.clear();
            sStyle = style;
        }
        QHash<int, QIcon>& icons = sIcons[sheets];
        for (QAbstractButton* button : box->buttons()) {
            const int kind = box->standardButton(button);
            if (kind == QDialogButtonBox::NoButton || button->icon().isNull())
                continue;
            const auto shared = icons.constFind(kind);
            if (shared == icons.constEnd())
                icons.insert(kind, button->icon());
            else
                button->setIcon(*shared);
        }
    }
}

namespace {

Result<QWidget*> LoadWindow(const QString& path, const QString& windowName, bool deferActionIcons)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Failure {QStringLiteral("nib: cannot open %1: %2").arg(path, file.errorString())};
    NibIcons icons;
    QByteArray text = icons.Take(file, QFileInfo(path).absoluteDir());
    QBuffer buffer(&text);
    buffer.open(QIODevice::ReadOnly);

    // Our interface files use Qt's own widgets only. A loader loads every
    // designer plug-in of the library paths as it is made, and one of them
    // brings in Qt Quick, QML and the network stack: the slowest part of a
    // start. So it is made while the library paths are empty.
    const QStringList libraryPaths = QCoreApplication::libraryPaths();
    QCoreApplication::setLibraryPaths({});
    QUiLoader loader;
    QCoreApplication::setLibraryPaths(libraryPaths);
    // Icons and other files named by the .ui resolve beside it.
    loader.setWorkingDirectory(QFileInfo(path).absoluteDir());
    QWidget* widget = loader.load(&buffer);
    if (!widget)
        return Failure {QStringLiteral("nib: %1: %2").arg(path, loader.errorString())};
    if (widget->objectName() != windowName) {
        const QString found = widget->objectName();
        delete widget;
        return Failure {QStringLiteral("nib: %1 holds window \"%2\", not \"%3\"").arg(path, found, windowName)};
    }
    icons.Set(widget, deferActionIcons);
    ShareStandardButtonIcons(widget);
    return widget;
}

} // namespace

Result<QWidget*> LoadWindowFromFile(const QString& path, const QString& windowName)
{
    return LoadWindow(path, windowName, false);
}

Result<QWidget*> LoadMenusFromNib(const Bundle& bundle, const QString& nibName, const QString& windowName)
{
    return LoadWindow(bundle.ResourcePath(nibName + QStringLiteral(".ui")), windowName, true);
}

Result<QWidget*> LoadWindowFromNib(const Bundle& bundle, const QString& nibName, const QString& windowName)
{
    return LoadWindowFromFile(bundle.ResourcePath(nibName + QStringLiteral(".ui")), windowName);
}
