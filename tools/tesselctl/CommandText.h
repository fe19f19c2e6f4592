// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "profile/ZanType.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

// Texts every command writes the same way.

// "rgb", "printer", "cmyk", "link"; null for no kind.
QString KindWord(ZanType kind);
std::optional<ZanType> KindFromWord(const QString& word);

// An ICC header version as "0x02100000".
QString VersionText(uint32_t version);

// JSON null for a string that was never set.
QJsonValue StringOrNull(const QString& text);

// Printer-supplied or file-supplied text bound for a terminal: control
// characters would be taken as terminal commands, and format characters
// (bidirectional overrides, zero-width marks) or line and paragraph
// separators would make the text show as something else; each becomes '?'.
QString PlainText(const QString& text);

// "label:  value" lines with the values lined up, each line after indent.
QString FieldLines(const QList<std::pair<QString, QString>>& fields, const QString& indent = {});
