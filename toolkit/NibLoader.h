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
