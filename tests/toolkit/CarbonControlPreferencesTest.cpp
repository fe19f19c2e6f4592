// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToolkitTestSupport.h"

#include "support/TestBundle.h"
#include "toolkit/CarbonAlert.h"
#include "toolkit/CarbonControlPreferences.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <vector>

namespace {

// Checks how toolkit preferences are read, written and turned into window positions, using a
// subclass whose own load and save steps do nothing, so each test drives the base calls itself.
// Values pass through an INI file named after the application ID. Some tests plant values there
// with a separate QSettings object, which must sync before a preference object reads them. The
// failure test redirects the settings path, so the order of redirecting and constructing matters.
class Prefs final : public CarbonControlPreferences {
public:
    explicit Prefs(QWidget* window = nullptr) : CarbonControlPreferences(ShippedBundle(), window) {}
    void LoadPreferences() override {}
    bool SavePreferences() override { return true; }
};

using CarbonControlPreferencesTest = ToolkitTest;

TEST_F(CarbonControlPreferencesTest, MinusOneStandsForAMissingNumber)
{
    Prefs prefs;
    // A plain QSettings writes to the same file without passing through the code being tested.
    QSettings raw(QSettings::IniFormat, QSettings::UserScope, prefs.GetApplicationID());
    raw.setValue(QStringLiteral("Seven"), 7);
    raw.setValue(QStringLiteral("MinusOne"), -1);
    raw.setValue(QStringLiteral("Word"), QStringLiteral("abc"));
    raw.sync();

    // A stored -1 cannot be told from an absent key: MinusOne holds -1 yet yields the default 50,
    // while Seven yields 7 with or without a default. Text that is no number counts as missing
    // too.
    const struct {
        const char* key;
        int32_t plain;
        int32_t withDefault50;
    } kCases[] = {
        {"Absent", -1, 50},
        {"Seven", 7, 7},
        {"MinusOne", -1, 50},
        {"Word", -1, 50},
    };
    Prefs reader;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(reader.LoadPreference(QString::fromLatin1(c.key)), c.plain);
        EXPECT_EQ(reader.LoadPreference(50, QString::fromLatin1(c.key)), c.withDefault50);
    }
}

TEST_F(CarbonControlPreferencesTest, ValuesReachTheFileNamedAfterTheApplication)
{
    {
        Prefs prefs;
        prefs.SavePreference(QStringLiteral("ConnectType"), 1);
        prefs.SavePreferenceString(QStringLiteral("ConnectInfoAddress"), QStringLiteral("192.0.2.7"));
        // A null string has to come back null, not as some text.
        prefs.SavePreferenceString(QStringLiteral("NullString"), QString());
        EXPECT_TRUE(prefs.SynchronizePrefs());
    }
    const QString file = SettingsDir() + QStringLiteral("/org.tessel.Tessel.ini");
    ASSERT_TRUE(QFile::exists(file));

    Prefs reader;
    EXPECT_EQ(reader.LoadPreference(QStringLiteral("ConnectType")), 1);
    EXPECT_EQ(reader.LoadPreferenceString(QStringLiteral("ConnectInfoAddress")), QStringLiteral("192.0.2.7"));
    EXPECT_TRUE(reader.LoadPreferenceString(QStringLiteral("NullString")).isNull());
}

TEST_F(CarbonControlPreferencesTest, AFailedWriteRaisesTheAlertAndKeepsTheValues)
{
    // A folder below a regular file cannot be made, even by root.
    QFile blocker(SettingsDir() + QStringLiteral("/file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // QSettings takes its path at construction, so the redirect must come before prefs is created.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, blocker.fileName() + QStringLiteral("/config"));

    std::vector<QString> alerts;
    CarbonAlert::SetResponder([&](const CarbonAlert& alert) {
        EXPECT_EQ(alert.GetAlertType(), CarbonAlert::kAlertStopAlert);
        alerts.push_back(alert.GetMessage());
        return int16_t(1);
    });

    Prefs prefs;
    prefs.SavePreference(QStringLiteral("MainWindowTop"), 120);
    EXPECT_FALSE(prefs.WritePrefs());
    // Both calls fail but together raise one alert, so the user is not told twice.
    EXPECT_FALSE(prefs.SynchronizePrefs());
    ASSERT_EQ(alerts.size(), 1u);
    // The alert speaks the user's language, from the program's own strings.
    EXPECT_EQ(alerts[0], Bundle::Main().CopyLocalizedString(QStringLiteral("FileNotCreatedError")));
    EXPECT_EQ(prefs.LoadPreference(QStringLiteral("MainWindowTop")), 120);

    // With a writable folder again, writes succeed and raise nothing.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, SettingsDir());
    // A new object is needed because prefs keeps the unusable path.
    Prefs later;
    later.SavePreference(QStringLiteral("MainWindowLeft"), 30);
    EXPECT_TRUE(later.SynchronizePrefs());
    EXPECT_EQ(alerts.size(), 1u);
}

TEST_F(CarbonControlPreferencesTest, WindowPositionsAreRestoredOrCentred)
{
    QWidget window;
    window.resize(200, 100);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Top-left corner that centres a 200 by 100 window: on an 800 by 600 area starting at 0,0 this
    // gives 300,250.
    const QPoint centred(screen.left() + (screen.width() - 200) / 2, screen.top() + (screen.height() - 100) / 2);

    // A left of -2 is the table's own mark for storing no Left at all, while the top of -1 is
    // really stored and must still count as missing.
    const struct {
        const char* name;
        int top;
        int left;
        QPoint expected;
    } kCases[] = {
        {"both stored", 40, 60, QPoint(60, 40)},
        {"left missing", 40, -2, centred},
        {"top of -1", -1, 60, centred},
        {"off every screen", 30000, 30000, centred},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Prefs prefs(&window);
        QSettings raw(QSettings::IniFormat, QSettings::UserScope, prefs.GetApplicationID());
        raw.clear();
        raw.setValue(QStringLiteral("Top"), c.top);
        if (c.left != -2)
            raw.setValue(QStringLiteral("Left"), c.left);
        raw.sync();
        // Starting each case from the same corner keeps the previous case's position from passing
        // for a restored one.
        window.move(0, 0);
        prefs.LoadWindowPreferences(QStringLiteral("Top"), QStringLiteral("Left"));
        EXPECT_EQ(window.pos(), c.expected);
    }

    window.move(70, 80);
    Prefs saver(&window);
    // Top takes the y of 80 and Left the x of 70, so swapped coordinates would show.
    saver.SaveWindowPreferences(QStringLiteral("Top"), QStringLiteral("Left"));
    EXPECT_EQ(saver.LoadPreference(QStringLiteral("Top")), 80);
    EXPECT_EQ(saver.LoadPreference(QStringLiteral("Left")), 70);
}

} // namespace
