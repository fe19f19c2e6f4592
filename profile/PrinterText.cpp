// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/PrinterText.h"

// Two independent helpers that return a changed copy of a text: one shortens it, the other
// replaces characters by their Unicode category.
QString ShownText(const QString& text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    qsizetype cut = limit;
    // With limit 3 and a pair at indexes 2 and 3, cut drops to 2 and the pair goes whole.
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

QString OneLineText(const QString& text, QChar replacement, FormatCharacters format)
{
    QString line = text;
    for (QChar& c : line) {
        switch (c.category()) {
        case QChar::Other_Control:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph: c = replacement; break;
        case QChar::Other_Format:
            if (format == FormatCharacters::kReplace)
                c = replacement;
            break;
        default: break;
        }
    }
    return line;
}
