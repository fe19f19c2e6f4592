// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Result.h"

#include <QString>

class Bundle;
class QWidget;

// Builds the window windowName from <nibName>.ui in the bundle's resource
// folder. The widget is new and unparented; the caller owns it. A failure
// names the file and the loader's reason.
Result<QWidget*> LoadWindowFromNib(const Bundle& bundle, const QString& nibName, const QString& windowName);

// The same from a .ui file at path.
Result<QWidget*> LoadWindowFromFile(const QString& path, const QString& windowName);

// The same for a menu bar: its actions' icons are set when one of its menus
// is first about to show, not before the first paint.
Result<QWidget*> LoadMenusFromNib(const Bundle& bundle, const QString& nibName, const QString& windowName);

// Standard buttons of every box in window take the icon an earlier window
// drawn alike gave theirs: each drawn icon keeps an entry in the pixmap
// cache, and a new icon in every dialog or alert would add one each time.
void ShareStandardButtonIcons(QWidget* window);
