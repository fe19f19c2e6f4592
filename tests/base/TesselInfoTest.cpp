// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/TesselInfo.h"
#include "base/Bundle.h"
#include "support/TestBundle.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Some entries are themselves keys: TypeRGB, AboutInfo and TabA have overrides in SetUp, while
// TypeLater is a key of this same dictionary. The others cover an empty array, a string where an
// array is asked for and a number too large for 16 bits.
constexpr char kInfo[] = R"({
    "CFBundleIdentifier": "org.example.test",
    "CFBundleGetInfoString": "AboutInfo",
    "ZanTypes": ["TypeRGB", "Plain text", "TypeLater"],
    "ZanProfileExtensions": [],
    "ZanHelpPages": ["Book", "index.html"],
    "ZanJapaneseTabs": ["TabA", "TabB"],
    "ZanMaxProfileID": 70000,
    "TypeLater": "from the dictionary itself",
    "NotAnArray": "x"
})";

// SetUp runs before each test, so every test starts from a fresh scratch bundle and can build one
// or more Bundle objects over it in the language it needs.
class TesselInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mScratch.WriteInfo(kInfo);
        mScratch.WriteInfoOverrides(QStringLiteral("en"),
                                    R"({"TypeRGB": "RGB source", "AboutInfo": "About text", "TabA": "Address"})");
        // Japanese overrides TypeRGB alone; AboutInfo and TabA have a text in English only.
        mScratch.WriteInfoOverrides(QStringLiteral("ja"), R"({"TypeRGB": "RGB ソース"})");
    }
    ScratchBundle mScratch;
};

// An array entry is read by index and then looked up as a key, first in the overrides of the
// language, then in the dictionary; if neither has it, the entry itself is the result. Index 0
// holds "TypeRGB", which gives "RGB source" in English, while index 2 holds "TypeLater", which
// only the dictionary resolves.
TEST_F(TesselInfoTest, EntriesThatNameAnotherKeyAreLocalised)
{
    const Bundle english = mScratch.Make(QStringLiteral("en"));
    const Bundle japanese = mScratch.Make(QStringLiteral("ja"));
    // TesselInfo is given a pointer to the bundle, so the bundles are declared first and destroyed
    // last.
    TesselInfo en(&english);
    TesselInfo ja(&japanese);

    const struct {
        const char* name;
        TesselInfo& info;
        int index;
        QString expected;
    } kCases[] = {
        {"override of the user's language", en, 0, QStringLiteral("RGB source")},
        {"another language's override", ja, 0, QStringLiteral("RGB ソース")},
        {"an entry that is no key stays itself", en, 1, QStringLiteral("Plain text")},
        {"a key of the dictionary without override", ja, 2, QStringLiteral("from the dictionary itself")},
        {"past the end reads as empty", en, 3, QString()},
        {"a negative index reads as empty", en, -1, QString()},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.info.GetProfileType(c.index), c.expected);
    }
    EXPECT_EQ(en.GetBundleInfoString(), QStringLiteral("About text"));
}

// Reading is tolerant: a missing key, an empty array and a value of the wrong type give a count of
// 0, an empty string or the number 0, so callers cannot tell these cases apart from the result.
TEST_F(TesselInfoTest, MissingOrMistypedEntriesNeverFail)
{
    const Bundle bundle = mScratch.Make();
    TesselInfo info(&bundle);
    EXPECT_EQ(info.GetExtensionCount(), 0); // empty array
    EXPECT_EQ(info.GetSysDescriptionCount(), 0); // absent array
    EXPECT_EQ(info.GetSysDescription(0), QString());
    // The value is the string "x", which must not be counted as an array of one.
    EXPECT_EQ(info.GetArrayCount(QStringLiteral("NotAnArray")), 0);
    EXPECT_EQ(info.GetHelpNameCount(), 2);
    EXPECT_EQ(info.GetString(QStringLiteral("NoSuchKey")), QString());
    EXPECT_EQ(info.GetUInt16(QStringLiteral("NoSuchKey")), 0);
}

// The value is clamped to the range of uint16_t, not cast. A cast would turn 70000 into 4464 and
// -5 into 65531, both of which look like usable maximums.
TEST(TesselInfoTestProfileIDMax, AConfiguredNumberIsHeldToSixteenBits)
{
    const struct {
        const char* name;
        const char* info;
        uint16_t max;
    } kCases[] = {
        {"as configured", R"({"ZanMaxProfileID": 251})", 251},
        {"past 16 bits: the largest, never wrapped", R"({"ZanMaxProfileID": 70000})", 65535},
        {"negative: none", R"({"ZanMaxProfileID": -5})", 0},
        {"not a number: none", R"({"ZanMaxProfileID": "many"})", 0},
        {"absent: none", "{}", 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new scratch bundle for each row keeps the dictionary of one row from reaching the
        // next.
        ScratchBundle scratch;
        scratch.WriteInfo(c.info);
        const Bundle bundle = scratch.Make();
        EXPECT_EQ(TesselInfo::GetProfileIDMax(&bundle), c.max);
    }
}

TEST_F(TesselInfoTest, TabNamesAreAnIndependentCopy)
{
    const Bundle bundle = mScratch.Make();
    TesselInfo info(&bundle);
    // The entries are localised on the way: "TabA" becomes "Address" through the English override,
    // and "TabB", which is no key, stays as it is. Clearing the returned list must not reach what
    // the next call returns.
    QStringList tabs = info.CopyJTabNames();
    EXPECT_EQ(tabs, (QStringList {QStringLiteral("Address"), QStringLiteral("TabB")}));
    tabs.clear();
    EXPECT_EQ(info.CopyJTabNames().size(), 2);
}

TEST(TesselInfoTestLocalizedStrings, ChosenByLanguageWithTheKeyAsFallback)
{
    ScratchBundle scratch;
    scratch.WriteInfo("{}");
    scratch.WriteStrings(QStringLiteral("en"), R"({"via": "via"})");
    scratch.WriteStrings(QStringLiteral("ja"), R"({"via": "経由"})");

    // Languages are tried in order of preference, and "ja-JP" is satisfied by the table for "ja"
    // although English is available too. "fr-FR" has no table at all and ends at English.
    EXPECT_EQ(Bundle(scratch.Path(), {QStringLiteral("ja-JP"), QStringLiteral("en")}).Language(), QStringLiteral("ja"));
    EXPECT_EQ(Bundle(scratch.Path(), {QStringLiteral("fr-FR")}).Language(), QStringLiteral("en"));
    EXPECT_EQ(scratch.Make(QStringLiteral("ja")).CopyLocalizedString(QStringLiteral("via")), QStringLiteral("経由"));
    EXPECT_EQ(scratch.Make().CopyLocalizedString(QStringLiteral("NoSuchKey")), QStringLiteral("NoSuchKey"));
}

// The shipped configuration: entry 0 followed by entry k+1 is the printer
// directory of kind k, with no trailing backslash.
TEST(TesselInfoTestShippedConfiguration, PrinterPathsAreThePrinterDirectories)
{
    TesselInfo info(&ShippedBundle());
    const char* kDirectories[] = {
        "1:\\common\\smaps_env\\color\\addon\\rgb",
        "1:\\common\\smaps_env\\color\\addon\\printer",
        "1:\\common\\smaps_env\\color\\addon\\cmyk",
        "1:\\common\\smaps_env\\color\\addon\\linked",
    };
    // Kind 3 reads entry 4, so the configuration needs five entries. A missing one would read as
    // empty and leave only the common prefix.
    for (int kind = 0; kind < 4; ++kind)
        EXPECT_EQ(info.GetPrinterPath(0) + info.GetPrinterPath(kind + 1), QString::fromLatin1(kDirectories[kind]));
    EXPECT_LE(TesselInfo::GetProfileIDMax(&ShippedBundle()), 251);
    // 0 is what an absent or mistyped number reads as, so this catches a configuration that has
    // lost the entry.
    EXPECT_GT(TesselInfo::GetProfileIDMax(&ShippedBundle()), 0);
}

// Every language's tables carry exactly the keys of the English ones.
TEST(TesselInfoTestShippedConfiguration, LanguagesCarryTheSameKeys)
{
    // A file that cannot be opened or parsed gives an empty key list. The check inside is an
    // EXPECT because an ASSERT cannot be used in a function that returns a value.
    auto keys = [](const QString& relative) {
        QFile file(QStringLiteral(TESSEL_SOURCE_DIR "/resources/") + relative);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << relative.toStdString();
        QStringList list = QJsonDocument::fromJson(file.readAll()).object().keys();
        list.sort();
        return list;
    };
    for (const char* table : {"Localizable.json", "InfoPlist.json"}) {
        SCOPED_TRACE(table);
        const QStringList english = keys(QStringLiteral("en.lproj/") + QLatin1String(table));
        // Without this, two unreadable tables would compare as equal below.
        EXPECT_FALSE(english.isEmpty());
        EXPECT_EQ(keys(QStringLiteral("ja.lproj/") + QLatin1String(table)), english);
    }
    // Shows that the Japanese tables are really chosen, not the English fallback.
    EXPECT_EQ(ShippedBundle(QStringLiteral("ja")).Language(), QStringLiteral("ja"));
}

} // namespace
