// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToolkitTestSupport.h"

#include "toolkit/NibLoader.h"
#include "toolkit/Translations.h"

#include <QDialogButtonBox>
#include <QLocale>
#include <QPushButton>
#include <QWidget>
#include <memory>

namespace {

// The process's locale stays what the environment says; each case sets the one
// it means and puts the translations back to none afterwards.
class TranslationsTest : public ToolkitTest {
protected:
    // The default locale and the installed translations belong to the whole process, so both are
    // reset here, and the base class then drains pending events. Opening the fixture folder for
    // "en" is what takes a Japanese table out again.
    void TearDown() override
    {
        QLocale::setDefault(mLocaleBefore);
        InstallTranslations(Bundle(QStringLiteral(TESSEL_TRANSLATION_FIXTURE_DIR), {QStringLiteral("en")}));
        ToolkitTest::TearDown();
    }

    // The texts are those of the translations installed at the time of the call, so
    // InstallTranslations has to come first. A failed load gives null, which callers must check;
    // otherwise the caller owns the window.
    static std::unique_ptr<QWidget> LoadFixture()
    {
        Result<QWidget*> window = LoadWindowFromNib(TestUiBundle(), QStringLiteral("TranslationsTest"),
                                                    QStringLiteral("TranslationsTestWindow"));
        return std::unique_ptr<QWidget>(window ? *window : nullptr);
    }

    // A default-constructed QLocale copies the current default, and this happens while the fixture
    // is built, before a test body can change it.
    const QLocale mLocaleBefore;
};

TEST_F(TranslationsTest, FormsAndStandardButtonsFollowTheUsersLanguage)
{
    struct Case {
        const char* name;
        QLocale locale;
        const char* title;
        const char* remove;
        const char* cancel;
    };
    const Case cases[] = {
        {"Japanese", QLocale(QLocale::Japanese, QLocale::Japan), "プロファイル", "削除", "キャンセル"},
        {"English", QLocale(QLocale::English, QLocale::UnitedStates), "Profiles", "Delete", "Cancel"},
        // A language with no string table falls back to English, as the tables do.
        {"Swahili", QLocale(QLocale::Swahili, QLocale::Kenya), "Profiles", "Delete", "Cancel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // QLocale() below is a copy of the default locale, so the default must be set before the
        // language list is taken from it.
        QLocale::setDefault(c.locale);
        const Bundle bundle(QStringLiteral(TESSEL_TRANSLATION_FIXTURE_DIR), QLocale().uiLanguages());
        // Falling back to English still counts as success: the Swahili case expects true here as
        // well.
        EXPECT_TRUE(InstallTranslations(bundle));

        const std::unique_ptr<QWidget> window = LoadFixture();
        ASSERT_TRUE(window);
        EXPECT_EQ(window->windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(window->findChild<QPushButton*>("remove")->text(), QString::fromUtf8(c.remove));
        // Qt's own text, from Qt's own translation.
        const auto* buttons = window->findChild<QDialogButtonBox*>("buttons");
        EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QString::fromUtf8(c.cancel));
        // The control's signature is not a text to translate.
        EXPECT_EQ(window->findChild<QPushButton*>("remove")->property("controlSignature").toString(), "Dele");
    }
}

TEST_F(TranslationsTest, TheResourceFolderCarriesTheCompiledTranslations)
{
    // The build's own step: every .ts of the resource folder lands compiled.
    const Bundle bundle(Bundle::Main().ResourceDir(), {QStringLiteral("ja-JP")});
    // The request was for "ja-JP", but the bundle settles on "ja", so a regional tag finds the
    // table of its plain language.
    ASSERT_EQ(bundle.Language(), "ja");
    EXPECT_TRUE(InstallTranslations(bundle));

    Result<QWidget*> progress = LoadWindowFromNib(bundle, QStringLiteral("Progress"), QStringLiteral("ProgressDialog"));
    ASSERT_TRUE(progress);
    const std::unique_ptr<QWidget> window(*progress);
    EXPECT_EQ(window->findChild<QPushButton*>("cancel")->text(), QString::fromUtf8("キャンセル"));
}

TEST_F(TranslationsTest, ASecondCallReplacesTheFirst)
{
    const Bundle japanese(QStringLiteral(TESSEL_TRANSLATION_FIXTURE_DIR), {QStringLiteral("ja")});
    EXPECT_TRUE(InstallTranslations(japanese));
    // Installing the same bundle twice must leave nothing behind. If one Japanese table survived
    // the switch to English, the title below would still read "プロファイル" instead of "Profiles".
    EXPECT_TRUE(InstallTranslations(japanese));
    EXPECT_TRUE(InstallTranslations(Bundle(QStringLiteral(TESSEL_TRANSLATION_FIXTURE_DIR), {QStringLiteral("en")})));
    const std::unique_ptr<QWidget> window = LoadFixture();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), "Profiles");
}

TEST_F(TranslationsTest, AMissingQtTranslationIsReported)
{
    const Bundle japanese(QStringLiteral(TESSEL_TRANSLATION_FIXTURE_DIR), {QStringLiteral("ja")});
    // The second argument makes the fixture's temporary folder the place to look for Qt's own
    // translations, and it holds none, so the call returns false.
    EXPECT_FALSE(InstallTranslations(japanese, SettingsDir()));
    // Ours still load.
    const std::unique_ptr<QWidget> window = LoadFixture();
    ASSERT_TRUE(window);
    // A false result therefore does not mean that nothing was installed: the form's title is still
    // Japanese.
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("プロファイル"));
}

} // namespace
