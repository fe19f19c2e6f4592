// SPDX-License-Identifier: GPL-3.0-or-later
// The profile catalogue and the number check: the wire, the UTF-16 text and
// the records it makes.

#include "ScriptedTransport.h"

#include "base/TesselInfo.h"
#include "printer/ops/ProfileCatalogue.h"
#include "profile/ProfileList.h"

#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Failures name the reason, not its number.
void PrintTo(CatalogueRefusal refusal, std::ostream* out) { *out << CatalogueRefusalText(refusal); }
// GoogleTest finds this overload through the namespace of its argument, so it stays outside the
// unnamed namespace below. It makes a failed comparison of skip lists readable.
void PrintTo(const CatalogueSkip& skip, std::ostream* out)
{
    *out << "line " << skip.line << ": " << CatalogueRefusalText(skip.refusal);
}

namespace {

using S = ScriptedTransport;

// Writes the high byte of each UTF-16 unit first and adds no byte order mark, so "[" becomes 00
// 5B. A character beyond U+FFFF is two units in a QString and goes out as its surrogate pair.
QByteArray Utf16BE(const QString& text)
{
    QByteArray out;
    for (const QChar c : text) {
        out += char(c.unicode() >> 8);
        out += char(c.unicode() & 0xFF);
    }
    return out;
}

QByteArray Utf16LEWithMark(const QString& text)
{
    QByteArray out("\xFF\xFE", 2);
    for (const QChar c : text) {
        out += char(c.unicode() & 0xFF);
        out += char(c.unicode() >> 8);
    }
    return out;
}

// Most significant byte first: 300 becomes 00 00 01 2C.
QByteArray Bin32(uint32_t n)
{
    const char bytes[] = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
    // The explicit size keeps the zero bytes. Built from the pointer alone, the array would end at
    // the first zero, which is the very first byte for any small length.
    return QByteArray(bytes, 4);
}

// The highest number comes from TesselInfo, so the expected command follows that limit. The tests
// also use this text as the echoed line of the answer.
QByteArray CatalogueCommand()
{
    return "@PJL ZANRESOURCEREAD LOCATION=\"ICCProfileAccessor:getInfo Start=1 End="
        + QByteArray::number(TesselInfo::GetProfileIDMax()) + "\"\r\n";
}

// A binary answer: the echoed line, the length, the body, the form feed.
QByteArray BinaryAnswer(const QByteArray& command, const QByteArray& body)
{
    // The length counts bytes of the body, not characters, and leaves out the form feed: "[RGB1]"
    // in UTF-16 is announced as 12.
    return command + Bin32(uint32_t(body.size())) + body + "\f";
}

// Gives three records, with the two keys in either order. The Comment under [LINKED3] comes after
// [Error], so that record exists but its comment stays null.
const QString kWorkedExample = QStringLiteral("[RGB1]\r\n"
                                              "FileName=Office sRGB.icc\r\n"
                                              "Comment=Proof A\r\n"
                                              "[CMYK12]\r\n"
                                              "Comment=Coated press\r\n"
                                              "FileName=Press.icc\r\n"
                                              "[Error]\r\n"
                                              "Status=NotFound\r\n"
                                              "[LINKED3]\r\n"
                                              "Comment=Link to press\r\n");

// The tests fill this by position, so the order of the fields matters. A null string stands for a
// key that set nothing, an empty one for a key given with no value.
struct Record {
    ZanType kind;
    uint32_t id;
    QString fileName;
    QString comments;
};

std::vector<Record> Records(const ProfileList& list)
{
    std::vector<Record> out;
    for (int i = 0; i < list.GetCount(); ++i) {
        const ColorProfile* p = list.GetProfile(i);
        out.push_back({p->GetZanType(), p->GetProfileID(), p->GetFileName(), p->GetComments()});
    }
    return out;
}

void ExpectRecords(const ProfileList& list, const std::vector<Record>& expected)
{
    const auto got = Records(list);
    // Stops before the loop could index past the shorter vector. A fatal failure here leaves this
    // helper, not the test that called it.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].kind, expected[i].kind);
        EXPECT_EQ(got[i].id, expected[i].id);
        EXPECT_EQ(got[i].fileName, expected[i].fileName);
        // QString's == treats null and empty as equal, so nullness needs its own check. Without
        // it, "Comment=" and a missing Comment would look the same.
        EXPECT_EQ(got[i].fileName.isNull(), expected[i].fileName.isNull());
        EXPECT_EQ(got[i].comments, expected[i].comments);
        EXPECT_EQ(got[i].comments.isNull(), expected[i].comments.isNull());
    }
}

TEST(PrinterCatalogueTest, WorkedExampleOnTheWire)
{
    FakeTickClock clock;
    RecordingProgressSink progress;
    ScriptedPrinter wire(clock,
                         S::Exchange(CatalogueCommand(), BinaryAnswer(CatalogueCommand(), Utf16BE(kWorkedExample))));
    wire.SetRandomChunks(11);
    const auto list = wire.GetProfileList();
    EXPECT_EQ(wire.Mismatch(), "");
    ASSERT_NE(list, nullptr);
    ExpectRecords(*list,
                  {{kZanTypeRGB, 1, "Office sRGB.icc", "Proof A"},
                   {kZanTypeCMYKSim, 12, "Press.icc", "Coated press"},
                   {kZanTypeCMYKLink, 3, QString(), QString()}});
    EXPECT_EQ(progress.statuses, QStringList {"ProgressGettingProfiles"});
}

TEST(PrinterCatalogueTest, LinesAndHeads)
{
    using R = CatalogueRefusal;
    const struct {
        const char* name;
        QString text;
        std::vector<Record> records;
        std::vector<CatalogueSkip> skipped = {};
    } cases[] = {
        {"head without digits", "[RGB]\nComment=c", {{kZanTypeRGB, 0, QString(), "c"}}},
        {"printer head and every line end",
         "[PRINTER7]\rFileName=a\u2028Comment=b\u2029[LINKED9]\r\n",
         {{kZanTypePrinter, 7, "a", "b"}, {kZanTypeCMYKLink, 9, QString(), QString()}}},
        {"a head must start the line", " [RGB1]\nComment=c", {}},
        {"heads are case-sensitive", "[rgb1]\nComment=c", {}},
        {"keys before any head", "Comment=c\nFileName=f\n[CMYK2]", {{kZanTypeCMYKSim, 2, QString(), QString()}}},
        {"a repeated key replaces", "[RGB4]\nComment=one\nComment=two\nComment=", {{kZanTypeRGB, 4, QString(), ""}}},
        {"error stays set for the rest of the text",
         "[Error]\n[RGB5]\nComment=x",
         {{kZanTypeRGB, 5, QString(), QString()}}},
        {"keys are case-sensitive", "[RGB6]\ncomment=x\nFILENAME=y", {{kZanTypeRGB, 6, QString(), QString()}}},
        {"empty text", "", {}},
        {"leading zeros", "[LINKED007]", {{kZanTypeCMYKLink, 7, QString(), QString()}}},
        // Numbers outside 0 to 65535, or signed, name no profile: the whole
        // section goes, or its keys would land on the record before it.
        {"a number that would wrap to 1",
         "[RGB4294967297]\nFileName=x\nComment=c\n[RGB1]\nComment=d",
         {{kZanTypeRGB, 1, QString(), "d"}},
         {{1, R::kNumberPastHighest}}},
        {"signed numbers",
         "[RGB5]\n[CMYK-4294967295]\nComment=c\n[CMYK+2]\n[CMYK-0]\nFileName=f",
         {{kZanTypeRGB, 5, QString(), QString()}},
         {{2, R::kSignedNumber}, {4, R::kSignedNumber}, {5, R::kSignedNumber}}},
        {"the highest number and one past it",
         "[PRINTER65535]\n[PRINTER65536]\nComment=x",
         {{kZanTypePrinter, 65535, QString(), QString()}},
         {{2, R::kNumberPastHighest}}},
        {"skipped heads are counted in lines, CR LF as one line end",
         "[RGB1]\r\n\r\nComment=a\u2028[LINKED99999]\r\nComment=b",
         {{kZanTypeRGB, 1, QString(), "a"}},
         {{4, R::kNumberPastHighest}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileList list;
        std::vector<CatalogueSkip> skipped;
        // Parses the text directly, with no wire or decoding, into a list that is new for each
        // row, so no record or error state carries over.
        ParseProfileCatalogue(c.text, list, &skipped);
        ExpectRecords(list, c.records);
        EXPECT_EQ(skipped, c.skipped);
    }
}

// The records' strings share one block: each must still behave as a string
// of its own, outliving the list and the text, changed alone, ending in a
// null for whoever reads it as C text.
TEST(PrinterCatalogueTest, RecordStringsLiveAndChangeOnTheirOwn)
{
    QString fileName, comment, second;
    {
        QString text = QStringLiteral("[RGB1]\r\nFileName=a.icc\r\nComment=Proof\r\n[RGB2]\r\nComment=Second\r\n");
        auto list = std::make_unique<ProfileList>();
        ParseProfileCatalogue(text, *list);
        ASSERT_EQ(list->GetCount(), 2);
        fileName = list->GetProfile(0)->GetFileName();
        comment = list->GetProfile(0)->GetComments();
        second = list->GetProfile(1)->GetComments();
        text.fill(u'x');
    }
    EXPECT_EQ(fileName, QStringLiteral("a.icc"));
    EXPECT_EQ(fileName.utf16()[fileName.size()], u'\0');
    comment.append(QStringLiteral(" and more"));
    comment[0] = u'p';
    EXPECT_EQ(comment, QStringLiteral("proof and more"));
    EXPECT_EQ(second, QStringLiteral("Second"));
    EXPECT_EQ(fileName, QStringLiteral("a.icc"));
}

TEST(PrinterCatalogueTest, DecodesUTF16InEitherOrder)
{
    // The tick is U+2713, whose two bytes differ and are both non-zero; read in the wrong order it
    // would be U+1327 and the comparison would fail.
    const QString text = QStringLiteral("[RGB1]\nComment=Épreuve ✓");
    // Without a mark the bytes are taken as big-endian. With one, the mark sets the order and does
    // not appear in the text.
    EXPECT_EQ(DecodeCatalogueText(Utf16BE(text)), text);
    EXPECT_EQ(DecodeCatalogueText(Utf16LEWithMark(text)), text);
    EXPECT_EQ(DecodeCatalogueText("\xFE\xFF" + Utf16BE(text)), text);
    // The second literal is split because "\xFEa" would be read as one longer hex escape. The
    // third is a full valid text plus one byte: it is refused whole, not cut to the part that
    // decodes.
    for (const QByteArray& odd : {QByteArray("abc"),
                                  QByteArray("\xFF\xFE"
                                             "a"),
                                  "\xFE\xFF" + Utf16BE(text) + "x"}) {
        SCOPED_TRACE(Hex(odd));
        auto refusal = CatalogueRefusal(0xFF); // no reason at all, so the decoder must set it
        EXPECT_FALSE(DecodeCatalogueText(odd, &refusal).has_value());
        EXPECT_EQ(refusal, CatalogueRefusal::kOddByteCount);
    }
    // No bytes at all is a success, not a refusal: the result holds a string that is empty but not
    // null.
    const auto empty = DecodeCatalogueText({});
    ASSERT_TRUE(empty.has_value());
    EXPECT_FALSE(empty->isNull());
}

TEST(PrinterCatalogueTest, OnlyTheAnnouncedBodyIsTheCatalogue)
{
    // Text after the body, up to the form feed, is the printer's and no part
    // of the catalogue: neither an even run nor an odd one.
    const QString text = QStringLiteral("[RGB1]\r\nComment=last line");
    for (const QByteArray& after : {QByteArray("\r\n"), QByteArray("x"), QByteArray("\0[\0E\0r\0r\0o\0r\0]", 14)}) {
        SCOPED_TRACE(Hex(after));
        FakeTickClock clock;
        const QByteArray body = Utf16BE(text);
        ScriptedPrinter wire(
            clock,
            S::Exchange(CatalogueCommand(), CatalogueCommand() + Bin32(uint32_t(body.size())) + body + after + "\f"));
        const auto list = wire.GetProfileList();
        ASSERT_NE(list, nullptr);
        ExpectRecords(*list, {{kZanTypeRGB, 1, QString(), "last line"}});
    }
    const QByteArray check = "@PJL ZANRESOURCEREAD LOCATION=\"ICCProfileAccessor:getInfo Kind=RGB Start=1 End=1\"\r\n";
    FakeTickClock clock;
    const QByteArray body = Utf16BE("[RGB1]\r\n");
    ScriptedPrinter wire(clock, S::Exchange(check, check + Bin32(uint32_t(body.size())) + body + "\r\n[Error]\r\nx\f"));
    EXPECT_EQ(wire.IsProfileIDUsed(kZanTypeRGB, 1), ProfileIDUse::kUsed);
}

TEST(PrinterCatalogueTest, ListingsShareOneAnswerAndNeverFreeAHeldList)
{
    FakeTickClock clock;
    ScriptedPrinter wire(clock,
                         S::Exchange(CatalogueCommand(), BinaryAnswer(CatalogueCommand(), Utf16BE(kWorkedExample))));
    const auto first = wire.GetProfileList();
    const auto second = wire.GetProfileList();
    EXPECT_TRUE(wire.AllStepsConsumed());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // The first list is still whole for whoever kept it.
    EXPECT_EQ(first->GetCount(), 3);
    EXPECT_EQ(first->GetProfile(0)->GetComments(), "Proof A");
}

TEST(PrinterCatalogueTest, AnEmptyCatalogueEmptiesTheList)
{
    FakeTickClock clock;
    ScriptedPrinter wire(
        clock,
        Steps({S::Exchange(CatalogueCommand(), BinaryAnswer(CatalogueCommand(), Utf16BE(kWorkedExample))),
               S::Exchange(CatalogueCommand(), BinaryAnswer(CatalogueCommand(), {}))}));
    ASSERT_EQ(wire.GetProfileList()->GetCount(), 3);
    wire.Refresh();
    const auto after = wire.GetProfileList();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->GetCount(), 0);
    EXPECT_TRUE(wire.AllStepsConsumed());
}

TEST(PrinterCatalogueTest, FailedOrUndecodableAnswers)
{
    FakeTickClock clock;
    ScriptedPrinter wire(
        clock,
        Steps({S::Exchange(CatalogueCommand(), BinaryAnswer(CatalogueCommand(), Utf16BE(kWorkedExample))),
               S::Exchange(CatalogueCommand(), BinaryAnswer(CatalogueCommand(), "odd")),
               {S::ExpectWrite(Uel()), S::ExpectWrite(CatalogueCommand()), S::Silence()}}));
    const auto first = wire.GetProfileList();
    ASSERT_NE(first, nullptr);
    // Bytes that are not UTF-16 leave the previous list.
    wire.Refresh();
    EXPECT_EQ(wire.GetProfileList(), first);
    // A failed request leaves no list at all.
    wire.Refresh();
    EXPECT_EQ(wire.GetProfileList(), nullptr);
    EXPECT_EQ(wire.GetProfileList(), nullptr);
    EXPECT_EQ(first->GetCount(), 3);
}

// --- Number check ---------------------------------------------------------------

TEST(PrinterCatalogueTestProfileIDCheck, TellsUsedFreeAndCouldNotTell)
{
    const QByteArray command =
        "@PJL ZANRESOURCEREAD LOCATION=\"ICCProfileAccessor:getInfo Kind=LINK Start=7 End=7\"\r\n";
    const struct {
        const char* name;
        std::vector<S::Step> steps;
        ProfileIDUse use;
    } cases[] = {
        {"stored", S::Exchange(command, BinaryAnswer(command, Utf16BE("[LINKED7]\r\nComment=x\r\n"))),
         ProfileIDUse::kUsed},
        {"error section", S::Exchange(command, BinaryAnswer(command, Utf16BE("[Error]\r\nStatus=NotFound\r\n"))),
         ProfileIDUse::kFree},
        {"error head in lower case", S::Exchange(command, BinaryAnswer(command, Utf16BE("\r\n[error]\r\n"))),
         ProfileIDUse::kFree},
        {"a comment that mentions an error",
         S::Exchange(command, BinaryAnswer(command, Utf16BE("[LINKED7]\r\nComment=see [Error] log\r\n"))),
         ProfileIDUse::kUsed},
        // The reader ends a line at U+2028: "[Error]" then starts one, but
        // the record of the number is there all the same.
        {"an error head planted after a line separator",
         S::Exchange(command, BinaryAnswer(command, Utf16BE("[LINKED7]\r\nComment=Proof\u2028[Error]\r\n"))),
         ProfileIDUse::kUsed},
        {"no answer", {S::ExpectWrite(Uel()), S::ExpectWrite(command), S::Silence()}, ProfileIDUse::kUnknown},
        {"not UTF-16", S::Exchange(command, BinaryAnswer(command, "[Error]")), ProfileIDUse::kUnknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTickClock clock;
        ScriptedPrinter wire(clock, c.steps);
        EXPECT_EQ(wire.IsProfileIDUsed(kZanTypeCMYKLink, 7), c.use);
        EXPECT_EQ(wire.Mismatch(), "");
    }
}

TEST(PrinterCatalogueTestProfileIDCheck, TheNextListingAsksAgain)
{
    FakeTickClock clock;
    const QByteArray check = "@PJL ZANRESOURCEREAD LOCATION=\"ICCProfileAccessor:getInfo Kind=RGB Start=1 End=1\"\r\n";
    ScriptedPrinter wire(
        clock,
        Steps({S::Exchange(CatalogueCommand(), BinaryAnswer(CatalogueCommand(), Utf16BE(kWorkedExample))),
               S::Exchange(check, BinaryAnswer(check, Utf16BE("[RGB1]"))),
               S::Exchange(CatalogueCommand(), BinaryAnswer(CatalogueCommand(), Utf16BE("[RGB1]\r\n")))}));
    ASSERT_NE(wire.GetProfileList(), nullptr);
    EXPECT_EQ(wire.IsProfileIDUsed(kZanTypeRGB, 1), ProfileIDUse::kUsed);
    EXPECT_EQ(wire.GetProfileList()->GetCount(), 1);
    EXPECT_TRUE(wire.AllStepsConsumed());
    EXPECT_EQ(wire.Mismatch(), "");
}

} // namespace
