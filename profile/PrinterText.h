// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QChar>
#include <QString>
#include <cstdint>

// Whether invisible format characters (direction overrides, zero-width
// marks) go too: a terminal acts on them, while a user's comment may need
// them (a joined emoji) and keeps them.
enum class FormatCharacters : uint8_t { kKeep, kReplace };

// Text from a printer, a file or a user made fit to stand on one line of a
// message, a list or an info file: every control character and every line
// or paragraph separator (the catalogue's line ends among them) becomes
// replacement, one for one.
QString OneLineText(const QString& text, QChar replacement = QLatin1Char(' '),
                    FormatCharacters format = FormatCharacters::kKeep);
