// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QList>
#include <QString>

class QDir;
class QIODevice;
class QWidget;
class QXmlStreamReader;

// The icons an interface file gives its widgets and actions, taken out of its
// text before the loader reads it and set by us. The loader reads an icon
// named by a theme the desktop lacks as the file's folder, an image, through
// every image plug-in and the MIME database; and menu icons, SVG files where
// there is no theme, need not be read before a menu opens.
class NibIcons {
public:
    // in's text without its "icon" properties, which are kept; files resolve
    // in base. A text that does not parse goes back whole, for the loader's
    // own message.
    QByteArray Take(QIODevice& in, const QDir& base);

    // Sets the kept icons on window's widgets and actions, a theme's icon
    // first where the desktop has one. With deferActions, the actions get
    // theirs when one of window's menus is first about to show.
    void Set(QWidget* window, bool deferActions);

private:
    struct File {
        QString path;
        QIcon::Mode mode;
        QIcon::State state;
    };
    struct Pending {
        QString object;
        bool action;
        QString theme;
        QList<File> files;
    };
    static Pending Read(QXmlStreamReader& reader, const QDir& base);
    static void SetOn(QWidget* window, const QList<Pending>& icons);

    QList<Pending> mIcons;
};
