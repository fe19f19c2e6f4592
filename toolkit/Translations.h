// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class Bundle;

// Loads the interface translations for the user's language, the one the string
// tables use (Bundle::Language()): Qt's own qtbase_<lang>.qm, so that standard
// buttons and the file dialog speak it too, and every translations/*_<lang>.qm
// in the resource folder, compiled from resources/translations/*.ts, one per
// .ui file. Call once after the QApplication exists and before any window is
// loaded: QUiLoader translates a form as it builds it. English needs nothing.
//
// Control IDs and commands are dynamic string properties of the .ui files,
// which QUiLoader would translate too: mark them <string notr="true"> so that
// lupdate leaves them out and no translation can change a lookup key.
//
// The translators belong to the application object and are removed with it;
// a second call replaces those of the first. False when a file that should
// load did not (Qt's for a language other than English, or one of ours).
bool InstallTranslations();

// The same for bundle, with Qt's files from qtTranslationsDir (empty: Qt's
// own translations path). For tests and for bundles other than the main one.
bool InstallTranslations(const Bundle& bundle, const QString& qtTranslationsDir = {});
