// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Messages of the layers below the windows and tesselctl (the ICC reader,
// the printer's read-back, the keep folder, backups) in the user's
// language. A program that shows them says so once; each message is then
// looked up by its key in the main bundle's table. Elsewhere (unit tests,
// fuzz targets, which have no bundle) and for a key the table lacks, the
// English wording given here stands.
void UseMainBundleForMessages();
QString LocalText(const char* key, const char* english);
