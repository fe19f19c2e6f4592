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

// The most characters of a profile's own text (description, copyright) a
// window shows: a file may carry megabytes of it, and laying that out would
// hold the window for minutes.
inline constexpr qsizetype kShownTextLimit = 1000;
// text as a window shows it: cut after limit characters, never inside a
// surrogate pair, and ended with "…" when cut.
QString ShownText(const QString& text, qsizetype limit = kShownTextLimit);
