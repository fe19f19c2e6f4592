// SPDX-License-Identifier: GPL-3.0-or-later
// The probe answer parsers on their own: what each answer means, and why an
// answer that states nothing is refused.

#include "printer/ops/PrinterProbeAnswers.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Each row holds one answer line and either the range it must yield or the exact reason for its
// refusal. An empty reason marks a row that must parse. The leading number decides first: "?",
// "0", "-1" and the empty line are refused on it before a range comes into play.
TEST(PrinterProbeAnswersTest, ICCSupportLine)
{
    const struct {
        const char* name;
        QByteArray line;
        // The hexadecimal digits of a group fill the upper half of a 32-bit value: "0200" is
        // 0x0200 moved up 16 bits, 0x02000000. A group that breaks off early is not padded on the
        // right, so "02z0" reads as 0x02 and gives 0x00020000. With no second group, max stays 0.
        ICCVersionRange range; // when reason is empty
        QString reason {};
    } cases[] = {
        {"stated range", "0200-0420", {0x02000000, 0x04200000}},
        {"upper-case hexadecimal", "0200-04A0", {0x02000000, 0x04A00000}},
        {"the separator is not looked at", "0200x0300", {0x02000000, 0x03000000}},
        {"a group ends at its first other character", "02z0-04", {0x00020000, 0x00040000}},
        {"short answer reads what is there", "0400", {0x04000000, 0}},
        {"question mark", "?", {}, "ICC support: leading number 0 states no version range"},
        {"zero", "0", {}, "ICC support: leading number 0 states no version range"},
        {"minus one", "-1", {}, "ICC support: leading number -1 states no version range"},
        {"empty", "", {}, "ICC support: leading number 0 states no version range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<ICCVersionRange> range = ParseICCSupportLine(c.line);
        // A mismatch here leaves the whole test, so the branch below compares only fields that the
        // row really fills in.
        ASSERT_EQ(range.ok(), c.reason.isEmpty());
        if (range.ok()) {
            EXPECT_EQ(range->min, c.range.min);
            EXPECT_EQ(range->max, c.range.max);
        } else {
            EXPECT_EQ(range.reason(), c.reason);
        }
    }
}

// In the rows that parse, the count stands behind the TAB after the volume name, on a line that CR
// LF and a TAB introduce. Each refusal names the point where that path broke off, so the three
// reasons tell a missing line, a missing TAB and missing digits apart.
TEST(PrinterProbeAnswersTest, FreeSpace)
{
    const struct {
        const char* name;
        QByteArray answer;
        // The 0 in the refused rows is filler and is not compared. A count that does not fit is no
        // refusal: 23 nines exceed 2^64 - 1 and come back as that maximum.
        uint64_t space; // when reason is empty
        QString reason {};
    } cases[] = {
        {"volume line", "VOLUME\r\n\t1:\tHDD0\t80000000000\r\n", 80000000000ull},
        {"digits end at the first other byte", "V\r\n\t1:\tHDD0\t123 free\r\n", 123},
        {"the first volume line counts", "V\r\n\t1:\tHDD0\t5\r\n\t1:\tSD0\t7\r\n", 5},
        {"past 64 bits saturates", "V\r\n\t1:\tHDD0\t99999999999999999999999\r\n",
         std::numeric_limits<uint64_t>::max()},
        {"no volume line", "HDD0 80000000000\r\n", 0, "file system: no volume line"},
        {"no CR LF before the volume line", "\t1:\tHDD0\t5\r\n", 0, "file system: no volume line"},
        {"marker without a second TAB", "HDD0\r\n\t1:\t80000000000\r\n", 0,
         "file system: volume line has no TAB before the free bytes"},
        {"no digits", "HDD0\r\n\t1:\tx\tfree\r\n", 0, "file system: no digit where the free bytes belong"},
        {"answer ends after the TAB", "HDD0\r\n\t1:\tx\t", 0, "file system: no digit where the free bytes belong"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<uint64_t> space = ParseFreeSpace(c.answer);
        ASSERT_EQ(space.ok(), c.reason.isEmpty());
        if (space.ok())
            EXPECT_EQ(*space, c.space);
        else
            EXPECT_EQ(space.reason(), c.reason);
    }
}

// Both searches run over the same text, so a row also shows that neither reacts to the other's
// literal: "VOLUME SD0" is a volume but no profile support. Word boundaries play no part, as
// "XHDD01" still counts as HDD0.
TEST(PrinterProbeAnswersTest, SearchesAreForTheLiteralInThisLetterCase)
{
    const struct {
        const char* name;
        QByteArray answer;
        bool volume;
        bool profiles;
    } cases[] = {
        {"hard disk and the colour module", "HDD0 CMSMDL", true, true},
        {"SD card only", "VOLUME SD0", true, false},
        {"lower case", "volume sd0 hdd0 cmsmdl", false, false},
        {"inside a longer word", "XHDD01 ACMSMDLZ", true, true},
        {"empty", "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileSystemAnswerHasVolume(c.answer), c.volume);
        EXPECT_EQ(RevisionAnswerHandlesProfiles(c.answer), c.profiles);
    }
}

// The name is what stands before the first CR LF, quotes included. It is read as UTF-8 if the
// bytes allow that and as Latin-1 otherwise: a lone E9 opens a three-byte UTF-8 sequence that the
// CR cannot continue, so it becomes U+00E9.
TEST(PrinterProbeAnswersTest, ModelNameIsTheFirstLine)
{
    const struct {
        const char* name;
        QByteArray answer;
        QString model;
    } cases[] = {
        {"first line", "\"MC-9 Pro\"\r\nsecond\r\n", QStringLiteral("\"MC-9 Pro\"")},
        {"a lone LF is no line end", "a\nb\r\nc", QStringLiteral("a\nb")},
        {"no line end: the whole answer", "MC-9", QStringLiteral("MC-9")},
        {"UTF-8", "Caf\xC3\xA9\r\n", QStringLiteral("Caf\u00E9")},
        {"Latin-1", "Caf\xE9\r\n", QStringLiteral("Caf\u00E9")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ModelNameFromIDAnswer(c.answer), c.model);
    }
}

} // namespace
