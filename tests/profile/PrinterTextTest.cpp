// SPDX-License-Identifier: GPL-3.0-or-later
// One line of text from a printer, a file or a user, for every front end.

#include "profile/PrinterText.h"

#include <gtest/gtest.h>

namespace {

TEST(PrinterTextTest, LineEndsAndControlsGoFormatCharactersOnlyWhenAsked)
{
    const struct {
        const char* name;
        QString text;
        QString kept; // format characters kept, a blank for the rest
        QString plain; // everything replaced by '?'
    } cases[] = {
        {"plain text", QStringLiteral("Office proofs"), QStringLiteral("Office proofs"),
         QStringLiteral("Office proofs")},
        {"CR LF and tab", QStringLiteral("a\r\nb\tc"), QStringLiteral("a  b c"), QStringLiteral("a??b?c")},
        {"catalogue line ends", QStringLiteral("a\u2028b\u2029c"), QStringLiteral("a b c"), QStringLiteral("a?b?c")},
        {"escape and delete", QStringLiteral("\x1b[2Jx\x7f"), QStringLiteral(" [2Jx "), QStringLiteral("?[2Jx?")},
        // A direction override would turn a terminal line around; a joiner
        // holds an emoji in a comment together.
        {"format characters", QStringLiteral("\u202Eab\u200Dc"), QStringLiteral("\u202Eab\u200Dc"),
         QStringLiteral("?ab?c")},
        {"Japanese stays", QStringLiteral("校正用"), QStringLiteral("校正用"), QStringLiteral("校正用")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OneLineText(c.text), c.kept);
        EXPECT_EQ(OneLineText(c.text, QLatin1Char('?'), FormatCharacters::kReplace), c.plain);
    }
}

TEST(PrinterTextTest, ShownTextIsCutAfterItsLimitNeverInsideACharacter)
{
    const QString emoji = QStringLiteral("\U0001F5A8"); // two UTF-16 units
    const struct {
        const char* name;
        QString text;
        qsizetype limit;
        QString shown;
    } cases[] = {
        {"short text as it is", QStringLiteral("Office"), 10, QStringLiteral("Office")},
        {"exactly the limit", QStringLiteral("abcd"), 4, QStringLiteral("abcd")},
        {"longer: cut and marked", QStringLiteral("abcdef"), 4, QStringLiteral("abcd\u2026")},
        {"a pair across the limit goes whole", QStringLiteral("abc") + emoji + QStringLiteral("d"), 4,
         QStringLiteral("abc\u2026")},
        {"a pair before the limit stays", QStringLiteral("ab") + emoji + QStringLiteral("de"), 4,
         QStringLiteral("ab") + emoji + QStringLiteral("\u2026")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShownText(c.text, c.limit), c.shown);
    }
    EXPECT_EQ(ShownText(QString(8 << 20, QLatin1Char('a'))).size(), kShownTextLimit + 1);
}

} // namespace
