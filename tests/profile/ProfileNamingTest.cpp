// SPDX-License-Identifier: GPL-3.0-or-later
#include "IccBuilder.h"

#include "profile/ColorProfile.h"
#include "profile/UserLocale.h"
#include "support/TestBundle.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Checks how a profile record turns its kind, number, file name, date and comment into the
// printer's two file names and the information text sent along with them. A test builds a small
// ICC file, reads it into a record and sets the user's choices, then compares the results as whole
// strings or whole lines. The user's locale matters too, since it decides the symbol set, so it is
// fixed to English unless a test lays another over it.
UserLocale English() { return {QStringLiteral("en"), QStringLiteral("US"), QLocale(QLocale::English), false}; }
UserLocale Japanese() { return {QStringLiteral("ja"), QStringLiteral("JP"), QLocale(QLocale::Japanese), true}; }

class ProfileNamingTest : public ::testing::Test {
protected:
    // A local file, read, then given the user's kind, number and comment.
    std::unique_ptr<ColorProfile> Local(const QString& fileName, ProfileDateTime created, ZanType kind, uint32_t id,
                                        const QString& comment)
    {
        // The creation date goes into the ICC bytes before the record reads them, while kind,
        // number and comment are set on the record afterwards. The date in the information text
        // therefore comes from the file, the rest from the user.
        auto profile = std::make_unique<ColorProfile>(WriteFile(mDir, fileName, IccBuilder().Created(created).Build()));
        profile->SetBundle(&ShippedBundle());
        profile->SetZanType(kind);
        profile->SetProfileID(id);
        profile->SetComments(comment);
        return profile;
    }

    // Removed with its files when the fixture goes. Records from Local() are locals of the test
    // body, so they are gone before it.
    QTemporaryDir mDir;
    ScopedUserLocale mLocale {English()};
};

TEST_F(ProfileNamingTest, WorkedExample)
{
    // Kind RGB picks the directory rgb and the head word RGB, and number 5 goes into both file
    // names and the head. The date 2023, 3, 14 becomes 20230314, and English gives symbol set 8.
    // The path keeps its closing backslash, right before the line end.
    auto profile = Local(QStringLiteral("sRGB Profile.icc"), {2023, 3, 14, 10, 0, 0}, kZanTypeRGB, 5,
                         QStringLiteral("Office proofs"));
    EXPECT_EQ(profile->GetName(), QByteArray("1:\\common\\smaps_env\\color\\addon\\rgb\\5_Pro_icc"));
    EXPECT_EQ(profile->GetInfoName(), QByteArray("1:\\common\\smaps_env\\color\\addon\\rgb\\5_Information"));
    EXPECT_EQ(profile->CopyInfoDownloadString(),
              QStringLiteral("[RGB5]\r\n"
                             "SymbolSet=8\r\n"
                             "Path=1:\\common\\smaps_env\\color\\addon\\rgb\\\r\n"
                             "Date=20230314\r\n"
                             "FileName=sRGB Profile.icc\r\n"
                             "Comment=Office proofs\r\n"));
}

TEST_F(ProfileNamingTest, NamesEveryKindInItsDirectory)
{
    // Directory and head word go together but are not the kind's name: a CMYK link lives in linked
    // under the head LINKED, a CMYK simulation in cmyk under CMYK.
    const struct {
        const char* name;
        ZanType kind;
        uint32_t id;
        const char* profileName;
        const char* infoName;
        const char* section;
    } kCases[] = {
        {"printer", kZanTypePrinter, 1, "1:\\common\\smaps_env\\color\\addon\\printer\\1_Pro_icc",
         "1:\\common\\smaps_env\\color\\addon\\printer\\1_Information", "[PRINTER1]\r\n"},
        {"CMYK simulation", kZanTypeCMYKSim, 251, "1:\\common\\smaps_env\\color\\addon\\cmyk\\251_Pro_icc",
         "1:\\common\\smaps_env\\color\\addon\\cmyk\\251_Information", "[CMYK251]\r\n"},
        {"CMYK link", kZanTypeCMYKLink, 12, "1:\\common\\smaps_env\\color\\addon\\linked\\12_Pro_icc",
         "1:\\common\\smaps_env\\color\\addon\\linked\\12_Information", "[LINKED12]\r\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        auto profile = Local(QStringLiteral("p.icc"), {2023, 3, 14, 0, 0, 0}, c.kind, c.id, {});
        EXPECT_EQ(profile->GetName(), QByteArray(c.profileName));
        EXPECT_EQ(profile->GetInfoName(), QByteArray(c.infoName));
        EXPECT_TRUE(profile->CopyInfoDownloadString().startsWith(QLatin1String(c.section)));
    }
}

TEST_F(ProfileNamingTest, InfoLines)
{
    // Each expected line includes the line end before it and its own, so a match means the whole
    // line and not a part of a longer one.
    const struct {
        const char* name;
        QString fileName;
        ProfileDateTime created;
        QString comment;
        QString expectedLine;
    } kCases[] = {
        {"early date is zero-padded",
         QStringLiteral("a.icc"),
         {2024, 1, 5, 0, 0, 0},
         {},
         QStringLiteral("\r\nDate=20240105\r\n")},
        {"empty comment", QStringLiteral("a.icc"), {2024, 1, 5, 0, 0, 0}, {}, QStringLiteral("\r\nComment=\r\n")},
        {"file name outside ASCII unchanged",
         QStringLiteral("Café プロファイル.icc"),
         {2024, 1, 5, 0, 0, 0},
         {},
         QStringLiteral("\r\nFileName=Café プロファイル.icc\r\n")},
        {"line break in the comment",
         QStringLiteral("a.icc"),
         {2024, 1, 5, 0, 0, 0},
         QStringLiteral("proofs\r\n[RGB9]\nPath=x"),
         QStringLiteral("\r\nComment=proofs  [RGB9] Path=x\r\n")},
        {"other control characters in the comment",
         QStringLiteral("a.icc"),
         {2024, 1, 5, 0, 0, 0},
         QStringLiteral("a\tb\u0085c\x1B"
                        "d\x7F"),
         QStringLiteral("\r\nComment=a b c d \r\n")},
        {"line break in the file name",
         QStringLiteral("a\nComment=x.icc"),
         {2024, 1, 5, 0, 0, 0},
         {},
         QStringLiteral("\r\nFileName=a Comment=x.icc\r\n")},
        // The catalogue reader ends lines at these too: an "[Error]" or a
        // head of its own would fool the number check or plant an entry.
        {"line and paragraph separators in the comment",
         QStringLiteral("a.icc"),
         {2024, 1, 5, 0, 0, 0},
         QStringLiteral("Proof\u2028[Error]\u2029[CMYK77]"),
         QStringLiteral("\r\nComment=Proof [Error] [CMYK77]\r\n")},
        {"line separator in the file name",
         QStringLiteral("a\u2028[RGB3].icc"),
         {2024, 1, 5, 0, 0, 0},
         {},
         QStringLiteral("\r\nFileName=a [RGB3].icc\r\n")},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        auto profile = Local(c.fileName, c.created, kZanTypeRGB, 9, c.comment);
        const QString info = profile->CopyInfoDownloadString();
        EXPECT_TRUE(info.contains(c.expectedLine)) << info.toStdString();
        // Six lines, each ended by CR LF: head, SymbolSet, Path, Date, FileName and Comment. Equal
        // counts of LF, CR and the pair prove that no lone one slipped through. A comment of
        // "proofs", CR LF, "[RGB9]", LF, "Path=x" must not add to them: its three line end
        // characters become three blanks.
        EXPECT_EQ(info.count(QStringLiteral("\r\n")), 6);
        EXPECT_EQ(info.count(QLatin1Char('\n')), 6);
        EXPECT_EQ(info.count(QLatin1Char('\r')), 6);
        EXPECT_FALSE(info.contains(QChar(0x2028)) || info.contains(QChar(0x2029)));
    }
}

TEST_F(ProfileNamingTest, SymbolSetFollowsThePrimaryLanguage)
{
    auto profile = Local(QStringLiteral("a.icc"), {2024, 1, 5, 0, 0, 0}, kZanTypeRGB, 1, {});
    EXPECT_EQ(profile->GetSymbolSet(), 8);
    // Laid over the fixture's English while the same record lives on. The record already answered
    // 8, so this also shows that the symbol set is worked out at each call and not kept.
    ScopedUserLocale japanese(Japanese());
    EXPECT_EQ(profile->GetSymbolSet(), 5);
    EXPECT_TRUE(profile->CopyInfoDownloadString().contains(QStringLiteral("\r\nSymbolSet=5\r\n")));
}

TEST_F(ProfileNamingTest, NoKindNoNames)
{
    ColorProfile record;
    record.SetBundle(&ShippedBundle());
    record.SetProfileID(4);
    // No kind, and two values that stand for no kind with a name. The number 4 stays valid
    // throughout, so the kind alone makes the names null, which is stricter than empty. The
    // display text still has a word to show.
    for (ZanType kind : {kZanTypeNone, static_cast<ZanType>(7), static_cast<ZanType>(4)}) {
        SCOPED_TRACE(int(kind));
        record.SetZanType(kind);
        EXPECT_TRUE(record.GetName().isNull());
        EXPECT_TRUE(record.GetInfoName().isNull());
        EXPECT_TRUE(record.CopyInfoDownloadString().isNull());
        EXPECT_EQ(record.GetZanTypeAsString(), QStringLiteral("Unknown"));
    }
}

TEST_F(ProfileNamingTest, DisplayTextsOfKindAndNumber)
{
    ColorProfile record;
    record.SetBundle(&ShippedBundle());
    record.SetZanType(kZanTypeCMYKLink);
    record.SetProfileID(42);
    EXPECT_EQ(record.GetZanTypeAsString(), QStringLiteral("CMYK device link"));
    EXPECT_EQ(record.GetProfileIDAsString(), QStringLiteral("42"));
    // A record changed after it was shown does not keep its old texts.
    record.SetZanType(kZanTypeRGB);
    record.SetProfileID(7);
    EXPECT_EQ(record.GetZanTypeAsString(), QStringLiteral("RGB source"));
    EXPECT_EQ(record.GetProfileIDAsString(), QStringLiteral("7"));
}

} // namespace
