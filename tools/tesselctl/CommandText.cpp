// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandText.h"

#include "profile/PrinterText.h"
#include <algorithm>

// Gives the commands one shared wording for kinds, versions, unset strings and aligned fields.
QString KindWord(ZanType kind) { return QString::fromLatin1(ZanTypeWord(kind)); }

std::optional<ZanType> KindFromWord(const QString& word) { return ZanTypeFromWord(word.toStdString()); }

QString VersionText(uint32_t version) { return QStringLiteral("0x%1").arg(version, 8, 16, QLatin1Char('0')); }

// Tests isNull(), not isEmpty(), so a string set to empty text stays "" in the JSON.
QJsonValue StringOrNull(const QString& text) { return text.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(text); }

QString PlainText(const QString& text) { return OneLineText(text, QLatin1Char('?'), FormatCharacters::kReplace); }

QString FieldLines(const QList<std::pair<QString, QString>>& fields, const QString& indent)
{
    // The widest label sets the column for the values; without fields the result is empty text.
    qsizetype width = 0;
    for (const auto& [label, value] : fields)
        width = std::max(width, label.size());
    QString text;
    for (const auto& [label, value] : fields)
        text += indent + QStringLiteral("%1 %2\n").arg(label, -int(width)).arg(value);
    return text;
}
