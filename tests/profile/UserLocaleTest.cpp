// SPDX-License-Identifier: GPL-3.0-or-later
// The user's language and country as the profile model reads them from the
// system locale.

#include "IccBuilder.h"

#include "profile/ColorProfile.h"
#include "profile/UserLocale.h"
#include "support/TestBundle.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Makes name the default locale while it lives.
class DefaultLocale {
public:
    explicit DefaultLocale(const char* name) { QLocale::setDefault(QLocale(QString::fromLatin1(name))); }
    ~DefaultLocale() { QLocale::setDefault(mPrevious); }

private:
    QLocale mPrevious;
};

TEST(UserLocaleTest, TheWholeLanguageCodeAndTheRegion)
{
    const struct {
        const char* locale;
        const char* language;
        const char* country;
        bool japanese;
    } kCases[] = {
        {"en_GB", "en", "GB", false},
        {"ja_JP", "ja", "JP", true},
        // Three-letter codes stay whole: cut to two, Filipino would read
        // Finnish texts and Cantonese those of no language at all.
        {"fil_PH", "fil", "PH", false},
        {"yue_HK", "yue", "HK", false},
        {"de", "de", "DE", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.locale);
        DefaultLocale locale(c.locale);
        const UserLocale user = SystemUserLocale();
        EXPECT_EQ(user.language, QLatin1String(c.language));
        EXPECT_EQ(user.country, QLatin1String(c.country));
        EXPECT_EQ(user.japanese, c.japanese);
    }
}

TEST(UserLocaleTest, AThreeLetterLanguageFallsBackToTheFirstRecord)
{
    // A Filipino user has no record of their own here: the first record,
    // not the Finnish one.
    DefaultLocale locale("fil_PH");
    ScopedUserLocale user(SystemUserLocale());
    QTemporaryDir dir;
    const QByteArray bytes =
        IccBuilder()
            .Version(0x04200000)
            .Tag("desc", MlucElement({{"en", "US", QStringLiteral("Proof")}, {"fi", "FI", QStringLiteral("Vedos")}}))
            .Build();
    ColorProfile profile(WriteFile(dir, QStringLiteral("p.icc"), bytes));
    profile.SetBundle(&ShippedBundle());
    EXPECT_EQ(profile.GetDescription(), QStringLiteral("Proof"));
}

} // namespace
