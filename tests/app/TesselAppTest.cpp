// SPDX-License-Identifier: GPL-3.0-or-later
// The application object in this process: its menus and command table, the
// About box, a failed preferences write and the help pages per language.
// Start-up and the events run against real processes (TesselProcessTest).

#include "app/TesselApp.h"

#include "base/Bundle.h"
#include "base/FourCharCode.h"
#include "base/TesselInfo.h"
#include "toolkit/CarbonAlert.h"
#include "toolkit/CarbonHelpButton.h"
#include "toolkit/CarbonModalDialog.h"
#include "toolkit/Translations.h"
#include "windows/TesselWindow.h"

#include "SimulatorProcess.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <functional>

namespace {

// The build tree's resource folder in a chosen language, with the compiled
// translations beside it.
Bundle BuiltBundle(const QString& language)
{
    // The path starts from the folder of the test program, so it works from any working directory.
    // Naming a single language keeps the result independent of the locale of the machine.
    return Bundle(ExecutableDir() + QStringLiteral("/../share/tessel"), {language});
}

// Searches every menu below the bar, nested ones included, and returns the first action with that
// command, or null. menu is written only on a match, so a caller that reads it must know that the
// command exists.
QAction* ActionFor(QMenuBar* bar, uint32_t command, QMenu** menu = nullptr)
{
    for (QMenu* m : bar->findChildren<QMenu*>()) {
        for (QAction* action : m->actions()) {
            if (GetCommandID(action) == command) {
                if (menu)
                    *menu = m;
                return action;
            }
        }
    }
    return nullptr;
}

// Takes the URLs that help asks the desktop to open.
class UrlCatcher final : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this through the meta-object by the name "Open", so it has to remain
    // a slot that takes one QUrl. Renaming it would still compile but the help test would catch
    // nothing.
    void Open(const QUrl& url) { urls.append(url); }
};

// Gives each test an empty settings folder of its own and a record of the alerts raised. The three
// lists grow together, one entry for each alert.
class TesselAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Applies only to QSettings objects created later, so it has to come before a test makes
        // its TesselApp. The preferences of the person running the tests are not touched.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, mConfig.path());
        // Answers each alert with 1 and notes what it said, so a test can go on without anybody to
        // press a button.
        CarbonAlert::SetResponder([this](const CarbonAlert& alert) {
            mAlerts.append(alert.GetMessage());
            mExplanations.append(alert.GetExplanation());
            mAlertTypes.append(alert.GetAlertType());
            return int16_t(1);
        });
    }
    // The responder holds a pointer to this fixture and is kept outside it, so it must be removed
    // before the fixture is destroyed.
    void TearDown() override { CarbonAlert::SetResponder({}); }

    QTemporaryDir mConfig;
    QStringList mAlerts;
    QStringList mExplanations;
    QList<int16_t> mAlertTypes;
};

TEST_F(TesselAppTest, MenusCarryTheCommandsWithTheDesktopsKeys)
{
    const Bundle bundle = BuiltBundle(QStringLiteral("en"));
    TesselApp app(bundle);
    QMenuBar* bar = app.GetMenuBar();
    ASSERT_NE(bar, nullptr);

    const struct {
        const char* command;
        QKeySequence key;
    } kCommands[] = {
        {"addp", QKeySequence(QKeySequence::Open)},
        {"delp", QKeySequence(QKeySequence::Delete)},
        {"chng", {}},
        {"ahlp", QKeySequence(QKeySequence::HelpContents)},
        {"abou", {}},
        {"clos", QKeySequence(QKeySequence::Close)},
        {"quit", QKeySequence(QKeySequence::Quit)},
        {"mini", {}},
        {"refp", QKeySequence(QKeySequence::Refresh)},
        {"pref", QKeySequence(Qt::CTRL | Qt::Key_Semicolon)},
        {"edcm", QKeySequence(Qt::Key_F2)},
    };
    for (const auto& c : kCommands) {
        SCOPED_TRACE(c.command);
        QAction* action = ActionFor(bar, GetOSTypeFromString(QLatin1String(c.command)));
        ASSERT_NE(action, nullptr);
        if (!c.key.isEmpty()) {
            EXPECT_EQ(action->shortcut(), c.key);
        }
    }

    // Preferences: in the application menu, and disabled whenever a menu shows.
    QMenu* menu = nullptr;
    QAction* preferences = ActionFor(bar, FourCharCode("pref"), &menu);
    EXPECT_EQ(menu->property("menuID").toInt(), 128);
    preferences->setEnabled(true);
    CarbonApplication::UpdateMenu(menu);
    EXPECT_FALSE(preferences->isEnabled());
    // Sent anyway, it is taken and does nothing.
    EXPECT_EQ(app.HandleCommandEvent(kEventCommandProcess, FourCharCode("pref")), kNoErr);
    EXPECT_TRUE(mAlerts.isEmpty());
    EXPECT_FALSE(app.IsQuitting());

    // About, Close and Quit are enabled by the application; the rest keep
    // the state the resource gave them.
    QAction* about = ActionFor(bar, kHICommandAbout);
    about->setEnabled(false);
    EXPECT_TRUE(app.UpdateCommandStatus(kHICommandAbout, *about));
    EXPECT_TRUE(about->isEnabled());
    QAction* add = ActionFor(bar, FourCharCode("addp"));
    EXPECT_FALSE(app.UpdateCommandStatus(FourCharCode("addp"), *add));
}

// A quit that comes before the launch event (SIGTERM during start-up) ends
// the launch: no chooser opens, and asking for a printer does not spin. In
// a process of its own: the quit stops all later work for good, which would
// fail the tests after it.
[[noreturn]] void QuitBeforeTheLaunch()
{
    TesselApp app(Bundle::Main());
    app.HandleQuitRequest();
    app.HandleOpenApplication();
    int shown = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) {
            std::fprintf(stderr, "shown: %s\n", qPrintable(window->objectName()));
            ++shown;
        }
    }
    std::fflush(stderr);
    std::_Exit(app.IsQuitting() && shown == 0 ? 0 : 3);
}

TEST_F(TesselAppTest, AQuitBeforeTheLaunchOpensNoChooser)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(QuitBeforeTheLaunch(), ::testing::ExitedWithCode(0), "");
}

// A quit (tessel --quit, SIGTERM) while a dialog not of our own runs its
// loop over the application's, in a process of its own: the quit stays for
// good. The program ends, as it did not while an alert waited for Return.
[[noreturn]] void QuitWhileShowing(const char* front, const std::function<void(TesselApp&)>& run)
{
    CarbonAlert::SetResponder({});
    const Bundle bundle = BuiltBundle(QStringLiteral("en"));
    TesselApp app(bundle);
    // Failing, the loop never returns; the test must not hang with it.
    QTimer::singleShot(10000, [] { std::_Exit(3); });
    QTimer quitOnceShown;
    QObject::connect(&quitOnceShown, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->inherits(front)) {
            quitOnceShown.stop();
            app.HandleQuitRequest();
        }
    });
    quitOnceShown.start(10);
    QTimer::singleShot(0, [&] { run(app); });
    app.Run();
    std::_Exit(QApplication::activeModalWidget() ? 4 : 0);
}

TEST_F(TesselAppTest, AQuitEndsTheAlertOrFileDialogThatIsUp)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* name;
        const char* front;
        std::function<void(TesselApp&)> run;
    } kCases[] = {
        {"the About box", "QMessageBox",
         [](TesselApp& app) { app.HandleCommandEvent(kEventCommandProcess, kHICommandAbout); }},
        {"a file dialog", "QFileDialog",
         [](TesselApp&) {
             QFileDialog dialog;
             dialog.setOption(QFileDialog::DontUseNativeDialog);
             dialog.exec();
         }},
        // Innermost first: the dialog's loop cannot end under the alert's.
        {"an alert over a running dialog", "QMessageBox",
         [](TesselApp&) {
             CarbonModalDialog dialog(new QDialog);
             QTimer::singleShot(0, [] { CarbonAlert::ErrorDialog(QStringLiteral("A"), QStringLiteral("B")); });
             CarbonModalDialog::RunCarbonModalDialog(&dialog);
         }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(QuitWhileShowing(c.front, c.run), ::testing::ExitedWithCode(0), "");
    }
}

TEST_F(TesselAppTest, CommandsOutsideTheTableAreNotHandled)
{
    const Bundle bundle = BuiltBundle(QStringLiteral("en"));
    TesselApp app(bundle);
    // "refp" has a menu item, as the test above shows, yet the application object alone does not
    // handle it. "ok  " is padded with spaces because a command code has four characters.
    for (const char* command : {"zzzz", "BRSL", "ok  ", "refp"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(app.HandleCommandEvent(kEventCommandProcess, GetOSTypeFromString(QLatin1String(command))),
                  kEventNotHandledErr);
    }
    // Other event kinds are taken, as the command table says.
    EXPECT_EQ(app.HandleCommandEvent(7, FourCharCode("zzzz")), kNoErr);
}

TEST_F(TesselAppTest, AboutBoxShowsTheVersionInEveryLanguage)
{
    for (const char* language : {"en", "ja"}) {
        SCOPED_TRACE(language);
        // Only these two lists are emptied between the languages. The alert types keep the entry
        // from the first round, which is why the check below reads the last one.
        mAlerts.clear();
        mExplanations.clear();
        const Bundle bundle = BuiltBundle(QLatin1String(language));
        TesselApp app(bundle);
        EXPECT_EQ(app.HandleCommandEvent(kEventCommandProcess, kHICommandAbout), kNoErr);
        ASSERT_EQ(mAlerts.size(), 1);
        EXPECT_EQ(mAlerts.first(), bundle.CopyLocalizedString(QStringLiteral("AboutTitle")));
        EXPECT_EQ(mAlertTypes.last(), CarbonAlert::kAlertPlainAlert);
        EXPECT_TRUE(mExplanations.first().contains(QStringLiteral(TESSEL_VERSION)))
            << mExplanations.first().toStdString();
        // The version in the bundle's dictionary and the one compiled into the test come by
        // different routes, so this catches the two drifting apart.
        EXPECT_EQ(bundle.InfoDictionary().value(QStringLiteral("CFBundleShortVersionString")).toString(),
                  QStringLiteral(TESSEL_VERSION));
    }
}

TEST_F(TesselAppTest, APreferencesFileThatCannotBeWrittenRaisesFileNotCreated)
{
    SimulatorProcess printer;
    ASSERT_TRUE(printer.Start().isEmpty());
    {
        QSettings saved(mConfig.path() + QStringLiteral("/org.tessel.Tessel.ini"), QSettings::IniFormat);
        saved.setValue(QStringLiteral("ConnectType"), 1);
        saved.setValue(QStringLiteral("ConnectInfoAddress"), printer.Address());
    }
    const Bundle bundle = BuiltBundle(QStringLiteral("en"));
    TesselApp app(bundle);
    app.Start();
    // The printer is asked once the main window has been drawn.
    QElapsedTimer waited;
    waited.start();
    while (!app.IsPrinterReady() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(app.IsPrinterReady());
    ASSERT_TRUE(mAlerts.isEmpty()) << mAlerts.join(' ').toStdString();

    // A configuration "folder" that is a file: nothing can be written below it.
    QFile blocker(mConfig.path() + QStringLiteral("/not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, blocker.fileName() + QStringLiteral("/config"));
    app.SavePreferences();
    ASSERT_EQ(mAlerts.size(), 1);
    // The preferences layer speaks the user's language (the main bundle's).
    EXPECT_EQ(mAlerts.first(), Bundle::Main().CopyLocalizedString(QStringLiteral("FileNotCreatedError")));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, mConfig.path());
}

TEST_F(TesselAppTest, HelpOpensThePagesOfTheUsersLanguage)
{
    UrlCatcher catcher;
    // Sends file URLs to the catcher instead of a real browser. The handler has to be removed
    // before the catcher is destroyed at the end of the test.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
    for (const char* language : {"en", "ja"}) {
        SCOPED_TRACE(language);
        catcher.urls.clear();
        const Bundle bundle = BuiltBundle(QLatin1String(language));
        TesselApp app(bundle);
        EXPECT_EQ(app.HandleCommandEvent(kEventCommandProcess, FourCharCode("ahlp")), kNoErr);
        ASSERT_EQ(catcher.urls.size(), 1);
        // English pages lie directly in the help folder, Japanese ones in a subfolder named after
        // the language.
        const QString expected = QLatin1String(language) == QLatin1String("ja") ? QStringLiteral("/help/ja/index.html")
                                                                                : QStringLiteral("/help/index.html");
        EXPECT_TRUE(catcher.urls.first().path().endsWith(expected)) << catcher.urls.first().toString().toStdString();

        // Every page the windows name exists in this language.
        TesselInfo info(&bundle);
        // Looks up the names from 1 up to one less than the count; entry 0 is left out. With a
        // count of 4, that is 1, 2 and 3.
        for (int i = 1; i < info.GetHelpNameCount(); ++i) {
            const QString page = info.GetHelpName(i);
            SCOPED_TRACE(page.toStdString());
            const QString folder =
                QLatin1String(language) == QLatin1String("ja") ? QStringLiteral("help/ja/") : QStringLiteral("help/");
            EXPECT_TRUE(QFile::exists(bundle.ResourcePath(folder + page)));
        }
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_TRUE(mAlerts.isEmpty()) << mAlerts.join(' ').toStdString();
}

TEST_F(TesselAppTest, MenusReadInJapanese)
{
    const Bundle bundle = BuiltBundle(QStringLiteral("ja"));
    // Installed before the application object is made, so that texts looked up while it builds its
    // menus are already Japanese.
    ASSERT_TRUE(InstallTranslations(bundle));
    TesselApp app(bundle);
    QAction* add = ActionFor(app.GetMenuBar(), FourCharCode("addp"));
    ASSERT_NE(add, nullptr);
    // The letter in brackets is the keyboard mnemonic, which Japanese labels carry separately
    // because the words contain no Latin letter to underline.
    EXPECT_EQ(add->text(), QStringLiteral("プロファイルを追加(&A)…"));
    QAction* quit = ActionFor(app.GetMenuBar(), kHICommandQuit);
    EXPECT_EQ(quit->text(), QStringLiteral("終了(&Q)"));
    // Translations apply to the whole process, so English is put back for tests that run later.
    InstallTranslations(BuiltBundle(QStringLiteral("en")));
}

// Menu icons are read when a menu first opens, not at start; each item then
// draws the file named for it (no icon theme offscreen), and one menu's
// opening serves them all.
TEST_F(TesselAppTest, MenuItemsHaveTheirIconsWhenAMenuOpens)
{
    const Bundle bundle = BuiltBundle(QStringLiteral("en"));
    TesselApp app(bundle);
    QMenuBar* bar = app.GetMenuBar();
    ASSERT_NE(bar, nullptr);
    const struct {
        const char* command;
        const char* file;
    } kItems[] = {
        {"addp", "document-open"},    {"adpm", nullptr},
        {"delp", "edit-delete"},      {"expp", "document-save-as"},
        {"chng", "printer"},          {"clos", "window-close"},
        {"quit", "application-exit"}, {"pref", "preferences-system"},
        {"refp", "view-refresh"},     {"ahlp", "help-contents"},
        {"abou", "help-about"},       {"mini", nullptr},
    };
    for (const auto& item : kItems) {
        QAction* action = ActionFor(bar, GetOSTypeFromString(QLatin1String(item.command)));
        ASSERT_NE(action, nullptr) << item.command;
        EXPECT_TRUE(action->icon().isNull()) << item.command << " has its icon before any menu opened";
    }

    QMenu* help = nullptr;
    ActionFor(bar, kHICommandAbout, &help);
    ASSERT_NE(help, nullptr);
    help->popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
    help->close();

    for (const auto& item : kItems) {
        SCOPED_TRACE(item.command);
        const QIcon icon = ActionFor(bar, GetOSTypeFromString(QLatin1String(item.command)))->icon();
        if (!item.file) {
            EXPECT_TRUE(icon.isNull());
            continue;
        }
        const QIcon expected(bundle.ResourcePath(QStringLiteral("icons/%1.svg").arg(QLatin1String(item.file))));
        const QImage drawn = icon.pixmap(16).toImage();
        ASSERT_FALSE(drawn.isNull());
        EXPECT_EQ(drawn, expected.pixmap(16).toImage());
    }
}

// Alt and a menu's letter opens that menu: no control of the main window may
// take the same letter, or the key does nothing at all.
TEST_F(TesselAppTest, MenuLettersAreLeftToTheMenus)
{
    for (const char* language : {"en", "ja"}) {
        SCOPED_TRACE(language);
        const Bundle bundle = BuiltBundle(QLatin1String(language));
        ASSERT_TRUE(InstallTranslations(bundle));
        TesselApp app(bundle);
        TesselWindow window(bundle, QStringLiteral("Main"), QStringLiteral("Main"));
        QStringList menus;
        for (QAction* menu : app.GetMenuBar()->actions()) {
            if (const QKeySequence key = QKeySequence::mnemonic(menu->text()); !key.isEmpty())
                menus << key.toString();
        }
        EXPECT_TRUE(menus.contains(QStringLiteral("Alt+F")) && menus.contains(QStringLiteral("Alt+H")))
            << menus.join(' ').toStdString();
        for (QAbstractButton* control : window.GetWindowRef()->findChildren<QAbstractButton*>()) {
            const QKeySequence key = QKeySequence::mnemonic(control->text());
            EXPECT_FALSE(!key.isEmpty() && menus.contains(key.toString()))
                << control->text().toStdString() << " takes " << key.toString().toStdString();
        }
    }
    InstallTranslations(BuiltBundle(QStringLiteral("en")));
}

} // namespace

int main(int argc, char** argv)
{
    // Qt chooses its platform plugin while QApplication is constructed, so the variable must be
    // set first. The offscreen plugin lets the menus and alerts be tested on a machine without a
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "TesselAppTest.moc"
