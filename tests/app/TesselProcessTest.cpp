// SPDX-License-Identifier: GPL-3.0-or-later
// tessel as users run it: real processes on the offscreen platform, each with
// its own preferences and runtime folder, against the simulator on loopback.
// The test driver plugin watches their windows and answers them.

#include "TesselProcessSupport.h"
#include "integration/IntegrationSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sys/stat.h>

namespace {

// Both entries are needed for a printer to be restored: the start-up table has a case with the
// type alone, and it ends at the chooser.
QMap<QString, QVariant> SavedPrinter(const QString& address)
{
    return {{QStringLiteral("ConnectType"), 1}, {QStringLiteral("ConnectInfoAddress"), address}};
}

// Counts files in the simulator's folder for the kind, so an upload is judged by what was stored
// and not by what tessel's windows showed.
int StoredProfiles(const SimulatorProcess& printer, const QString& kind)
{
    return int(QDir(printer.KindDir(kind)).entryList({QStringLiteral("*_Pro_icc")}, QDir::Files).size());
}

// No window may show twice before it has hidden: no flow inside another.
bool OneAtATime(const QStringList& windows, const QString& name)
{
    // Counts the windows of this name that are open. Shown, hidden, shown gives 1, 0, 1 and
    // passes; shown, shown reaches 2 and fails. Lines for other windows leave the count alone.
    int open = 0;
    for (const QString& line : windows) {
        if (line == QStringLiteral("shown ") + name && ++open > 1)
            return false;
        if (line == QStringLiteral("hidden ") + name)
            --open;
    }
    return true;
}

// GoogleTest builds a new fixture for each test, so folders, profiles and printers are not carried
// from one test to the next. Within a test that launches tessel several times they are shared, and
// the test itself has to reset preferences and log.
class TesselProcessTest : public ::testing::Test {
protected:
    // The test's printer, on a free loopback address (Address()).
    void StartPrinter(const QStringList& options = {})
    {
        // Start gives an empty string on success, otherwise the error text. A failed ASSERT leaves
        // only this helper, which is why tests call it inside ASSERT_NO_FATAL_FAILURE.
        mPrinter = std::make_unique<SimulatorProcess>(SimulatorProcess::kAutoAddress, options);
        const QString error = mPrinter->Start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
    // A printer on the same store whose links close after kListCutOffBytes
    // answer bytes: it passes the chooser's probes and the echo, but its
    // catalogue, longer once seeded, is cut off.
    void StartCutOffPrinter();

    UserFolders mUser;
    ProfileFiles mFiles;
    std::unique_ptr<SimulatorProcess> mPrinter;
    // Declared after mPrinter and so destroyed before it, since it works on the store of that
    // printer.
    std::unique_ptr<SimulatorProcess> mCutOff;
};

// Tied to the seeding below: the catalogue of the seeded profiles has to be longer than this,
// while the answers to the probes and the echo have to fit. Shorter descriptions or fewer seeds
// may call for a lower limit.
constexpr int kListCutOffBytes = 300;

// Needs StartPrinter first, because the profiles are added through mPrinter, whose links are not
// cut, and the second simulator then opens the same store.
void TesselProcessTest::StartCutOffPrinter()
{
    // Stored profiles make the catalogue long enough to be cut.
    for (int i = 0; i < 3; ++i) {
        const QString file = mFiles.Rgb(QStringLiteral("seed%1.icc").arg(i), "A seed profile with a long description");
        ASSERT_EQ(RunCtl({QStringLiteral("-p"), mPrinter->Address(), QStringLiteral("add"), file}).exitCode, 0);
    }
    mCutOff = std::make_unique<SimulatorProcess>(
        SimulatorProcess::kAutoAddress,
        QStringList {QStringLiteral("--close-after"), QString::number(kListCutOffBytes)}, mPrinter->StoreDir());
    const QString error = mCutOff->Start();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
}

TEST_F(TesselProcessTest, StartUpRestoresTheSavedPrinterOrAsksForOne)
{
    ASSERT_NO_FATAL_FAILURE(StartPrinter());
    ASSERT_NO_FATAL_FAILURE(StartCutOffPrinter());

    // A saved printer's main window is drawn first, then the printer asked;
    // the chooser follows when it does not answer.
    const struct {
        const char* name;
        QMap<QString, QVariant> preferences;
        const char* shown;
        bool mainFirst;
    } kCases[] = {
        {"first launch, empty preferences", {}, "Picker", false},
        {"a saved printer that answers", SavedPrinter(mPrinter->Address()), "Main", true},
        {"a saved printer whose list cannot be read", SavedPrinter(mCutOff->Address()), "Picker", true},
        {"a type without an address", {{QStringLiteral("ConnectType"), 1}}, "Picker", false},
        {"a saved printer that is gone", SavedPrinter(SimulatorProcess::kNoPrinterAddress), "Picker", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        mUser.WritePreferences(c.preferences);
        QFile::remove(mUser.LogPath());
        // Cancel with no printer ready ends the program.
        TesselProcess tessel(mUser, {}, QStringLiteral("Picker=cancel"));
        ASSERT_TRUE(WaitForLog(mUser, QStringLiteral("shown ") + QLatin1String(c.shown)))
            << mUser.Windows().join(' ').toStdString();
        if (QLatin1String(c.shown) == QLatin1String("Picker")) {
            EXPECT_EQ(tessel.WaitForExit(), 0);
            const QStringList windows = mUser.Windows();
            EXPECT_EQ(windows.contains(QStringLiteral("shown Main")), c.mainFirst) << windows.join(' ').toStdString();
            if (c.mainFirst)
                EXPECT_LT(windows.indexOf(QStringLiteral("shown Main")),
                          windows.indexOf(QStringLiteral("shown Picker")));
        } else {
            EXPECT_FALSE(mUser.Windows().contains(QStringLiteral("shown Picker")));
            EXPECT_EQ(RunTessel(mUser, {QStringLiteral("--quit")}, {}, 10000), 0);
            EXPECT_EQ(tessel.WaitForExit(), 0);
        }
    }
}

// The driver takes the script's steps in order. "Main" opens the chooser, "Picker" types the
// address and presses OK, and the failing list raises the alert. There "then:cancel" only starts a
// timer before "1" closes the alert, so 300 ms later the cancel goes to the modal dialog then in
// front, the chooser. Written the other way round, the timer would start only after the click.
TEST_F(TesselProcessTest, AFailedChoiceThenCancelKeepsTheFailedAttemptsPrinter)
{
    ASSERT_NO_FATAL_FAILURE(StartPrinter());
    ASSERT_NO_FATAL_FAILURE(StartCutOffPrinter());
    mUser.WritePreferences(SavedPrinter(mPrinter->Address()));

    // Change Printer, the cut-off printer (its list fails: one alert), then Cancel.
    TesselProcess tessel(
        mUser, {}, QStringLiteral("Main=click:chng;Picker=type:%1,ok;alert=then:cancel,1").arg(mCutOff->Address()));
    ASSERT_TRUE(WaitForLog(mUser, QStringLiteral("hidden Picker"))) << mUser.Log().join(' ').toStdString();
    // The main window comes back after the chooser has gone; a loaded
    // machine may log the two apart.
    WaitUntil([&] { return mUser.Windows().count(QStringLiteral("shown Main")) >= 2; });
    // The result of the wait is dropped on purpose: if time ran out, the counts below fail and
    // print the windows. One snapshot serves all of these checks.
    const QStringList windows = mUser.Windows();
    EXPECT_EQ(windows.count(QStringLiteral("shown alert")), 1) << windows.join(' ').toStdString();
    // The main window is back.
    EXPECT_EQ(windows.count(QStringLiteral("shown Main")), 2) << windows.join(' ').toStdString();
    // The count alone would also accept a main window that came back and was hidden again.
    EXPECT_EQ(windows.last(), QStringLiteral("shown Main")) << windows.join(' ').toStdString();

    EXPECT_EQ(RunTessel(mUser, {QStringLiteral("--quit")}, {}, 10000), 0);
    EXPECT_EQ(tessel.WaitForExit(), 0);
    // Read after the exit, so that whatever the program saves on its way out is included.
    EXPECT_EQ(mUser.Preference(QStringLiteral("ConnectInfoAddress")).toString(), mCutOff->Address());
}

TEST_F(TesselProcessTest, OneFileWithASavedPrinterUploadsWithoutTheMainWindow)
{
    ASSERT_NO_FATAL_FAILURE(StartPrinter());
    mUser.WritePreferences(SavedPrinter(mPrinter->Address()));
    const QString profile = mFiles.Rgb(QStringLiteral("handed.icc"), "Handed over");

    // An exit code of 0 also means that the program ended by itself, so the store can be counted
    // without polling.
    EXPECT_EQ(RunTessel(mUser, {profile}, QStringLiteral("Horizontal=ok")), 0);
    const QStringList windows = mUser.Windows();
    EXPECT_TRUE(windows.contains(QStringLiteral("shown Horizontal"))) << windows.join(' ').toStdString();
    EXPECT_FALSE(windows.contains(QStringLiteral("shown Main"))) << windows.join(' ').toStdString();
    EXPECT_EQ(StoredProfiles(*mPrinter, QStringLiteral("rgb")), 1);
}

// A profile of 24 MiB whose bulk is text, as a profiling program may write
// it: its dialog comes up (it once took minutes laying the text out) and the
// whole file reaches the printer.
TEST_F(TesselProcessTest, AProfileOfManyMegabytesGetsItsDialogAndIsStoredWhole)
{
    ASSERT_NO_FATAL_FAILURE(StartPrinter());
    mUser.WritePreferences(SavedPrinter(mPrinter->Address()));
    const QByteArray bytes = IccBuilder()
                                 .DeviceClass("mntr")
                                 .ColorSpace("RGB ")
                                 .Tag("desc", DescElement("Large"))
                                 .Tag("cprt", TextElement(QByteArray(24 << 20, 'c')))
                                 .Build();
    const QString profile = mFiles.Write(QStringLiteral("large.icc"), bytes);

    EXPECT_EQ(RunTessel(mUser, {profile}, QStringLiteral("Horizontal=ok")), 0);
    EXPECT_TRUE(mUser.Windows().contains(QStringLiteral("shown Horizontal")))
        << mUser.Windows().join(' ').toStdString();
    const QStringList stored =
        QDir(mPrinter->KindDir(QStringLiteral("rgb"))).entryList({QStringLiteral("*_Pro_icc")}, QDir::Files);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(QFileInfo(QDir(mPrinter->KindDir(QStringLiteral("rgb"))).filePath(stored.first())).size(), bytes.size());
}

TEST_F(TesselProcessTest, OneFileWithoutASavedPrinterAsksForOneFirst)
{
    ASSERT_NO_FATAL_FAILURE(StartPrinter());
    mUser.WritePreferences({});
    const QString profile = mFiles.Rgb(QStringLiteral("handed.icc"), "Handed over");

    // The address is filled in before the driver splits the script, at ";" into steps and at ","
    // into actions.
    EXPECT_EQ(RunTessel(mUser, {profile}, QStringLiteral("Picker=type:%1,ok;Horizontal=ok").arg(mPrinter->Address())),
              0);
    const QStringList windows = mUser.Windows();
    const qsizetype picker = windows.indexOf(QStringLiteral("shown Picker"));
    const qsizetype dialog = windows.indexOf(QStringLiteral("shown Horizontal"));
    // indexOf gives -1 for a missing line. Without this check a dialog at index 0 would pass as
    // later than a chooser that never showed.
    ASSERT_GE(picker, 0) << windows.join(' ').toStdString();
    EXPECT_GT(dialog, picker) << windows.join(' ').toStdString();
    EXPECT_EQ(StoredProfiles(*mPrinter, QStringLiteral("rgb")), 1);
    // The choice is kept for the next launch.
    EXPECT_EQ(mUser.Preference(QStringLiteral("ConnectInfoAddress")).toString(), mPrinter->Address());
}

TEST_F(TesselProcessTest, ACancelledChooserHandsNoFileToThePrinter)
{
    ASSERT_NO_FATAL_FAILURE(StartPrinter());
    mUser.WritePreferences({});
    const QString profile = mFiles.Rgb(QStringLiteral("handed.icc"), "Handed over");

    // Cancelling counts as a normal end with code 0, so the proof that nothing was sent lies in
    // the missing dialog and the empty store.
    EXPECT_EQ(RunTessel(mUser, {profile}, QStringLiteral("Picker=cancel")), 0);
    EXPECT_FALSE(mUser.Windows().contains(QStringLiteral("shown Horizontal")));
    EXPECT_EQ(StoredProfiles(*mPrinter, QStringLiteral("rgb")), 0);
}

TEST_F(TesselProcessTest, AnEmptyFileListStartsAndQuits)
{
    ASSERT_NO_FATAL_FAILURE(StartPrinter());
    mUser.WritePreferences(SavedPrinter(mPrinter->Address()));
    // There is no script, so a dialog waiting for an answer would get none and the run would end
    // in -1 at its time limit.
    EXPECT_EQ(RunTessel(mUser, {QStringLiteral("--open")}), 0);
    EXPECT_FALSE(mUser.Windows().contains(QStringLiteral("shown Main")));
    EXPECT_FALSE(mUser.Windows().contains(QStringLiteral("shown Horizontal")));
}

TEST_F(TesselProcessTest, PathsThatAreNoReadableFilesNeverReachThePrinter)
{
    ASSERT_NO_FATAL_FAILURE(StartPrinter());
    mUser.WritePreferences(SavedPrinter(mPrinter->Address()));
    // One path exists but is a folder, the other names nothing, which covers both ways of not
    // being a readable file.
    const QString folder = QDir::tempPath();
    const QString missing = folder + QStringLiteral("/no-such-profile.icc");
    // One alert each, and the program still quits after the last.
    EXPECT_EQ(RunTessel(mUser, {folder, missing}, QStringLiteral("alert=1;alert=1")), 0);
    // Each alert uses up one step of the script. With a single step the second alert would stay
    // open and the run above would time out.
    const QStringList windows = mUser.Windows();
    EXPECT_EQ(windows.count(QStringLiteral("shown alert")), 2) << windows.join(' ').toStdString();
    EXPECT_FALSE(windows.contains(QStringLiteral("shown Horizontal")));
}

TEST_F(TesselProcessTest, ARunningProgramAddsHandedFilesOneAfterAnotherAndKeepsRunning)
{
    ASSERT_NO_FATAL_FAILURE(StartPrinter());
    mUser.WritePreferences(SavedPrinter(mPrinter->Address()));
    // The dialogs open in this process and not in the launch that hands the files over, so both
    // answers belong in this script.
    TesselProcess running(mUser, {}, QStringLiteral("Horizontal=ok;Horizontal=ok"));
    // Without this wait the second launch could come before the first is ready to take files.
    ASSERT_TRUE(WaitForLog(mUser, QStringLiteral("shown Main")));

    const QString first = mFiles.Rgb(QStringLiteral("first.icc"), "First");
    const QString second = mFiles.Rgb(QStringLiteral("second.icc"), "Second");
    // The second launch hands its files over and ends at once.
    EXPECT_EQ(RunTessel(mUser, {first, second}, {}, 10000), 0);
    // The handing launch may end before the uploads do, so the store is polled, 200 times 50 ms or
    // about 10 seconds at most.
    for (int i = 0; i < 200 && StoredProfiles(*mPrinter, QStringLiteral("rgb")) < 2; ++i)
        QThread::msleep(50);
    EXPECT_EQ(StoredProfiles(*mPrinter, QStringLiteral("rgb")), 2);
    const QStringList windows = mUser.Windows();
    EXPECT_EQ(windows.count(QStringLiteral("shown Horizontal")), 2) << windows.join(' ').toStdString();
    // Two dialogs open together would also give a count of 2; only the order of shown and hidden
    // lines tells them apart.
    EXPECT_TRUE(OneAtATime(windows, QStringLiteral("Horizontal"))) << windows.join(' ').toStdString();
    EXPECT_TRUE(running.IsRunning());

    EXPECT_EQ(RunTessel(mUser, {QStringLiteral("--quit")}, {}, 10000), 0);
    EXPECT_EQ(running.WaitForExit(), 0);
}

TEST_F(TesselProcessTest, QuitRequestAndSigtermSaveThePreferences)
{
    ASSERT_NO_FATAL_FAILURE(StartPrinter());
    const struct {
        const char* name;
        bool signal;
    } kCases[] = {{"tessel --quit", false}, {"SIGTERM", true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Replacing the file also drops the MainWindowTop saved by the case before, so the value
        // found below must come from this run.
        mUser.WritePreferences(SavedPrinter(mPrinter->Address()));
        QFile::remove(mUser.LogPath());
        TesselProcess running(mUser, {});
        ASSERT_TRUE(WaitForLog(mUser, QStringLiteral("shown Main")));
        if (c.signal)
            running.Terminate();
        else
            EXPECT_EQ(RunTessel(mUser, {QStringLiteral("--quit")}, {}, 10000), 0);
        // Holds for SIGTERM only if the program handles it and exits normally. Death by the signal
        // itself is a crash exit to QProcess, which WaitForExit reports as -1.
        EXPECT_EQ(running.WaitForExit(), 0);
        // Written on the way out: the main window's place and the printer.
        EXPECT_TRUE(mUser.Preference(QStringLiteral("MainWindowTop")).isValid());
        EXPECT_EQ(mUser.Preference(QStringLiteral("ConnectInfoAddress")).toString(), mPrinter->Address());
    }
}

// The main window is drawn before the saved printer is asked: a printer
// that takes the link and never answers does not keep it off the screen.
TEST_F(TesselProcessTest, TheMainWindowShowsBeforeTheSavedPrinterAnswers)
{
    SimulatorProcess silent(SimulatorProcess::kAutoAddress, {QStringLiteral("--silent")});
    ASSERT_TRUE(silent.Start().isEmpty());
    mUser.WritePreferences(SavedPrinter(silent.Address()));
    QFile::remove(mUser.LogPath());
    TesselProcess tessel(mUser, {});
    // Well inside the printer's 20-second silence.
    EXPECT_TRUE(WaitForLog(mUser, QStringLiteral("shown Main"), 5000)) << mUser.Windows().join(' ').toStdString();
    tessel.Terminate();
    tessel.WaitForExit(5000);
}

// SIGTERM ends the program whatever it is doing: at once after the launch,
// or with the chooser up.
TEST_F(TesselProcessTest, SigtermEndsTheProgramAtStartAndInTheChooser)
{
    for (bool chooserUp : {false, true}) {
        SCOPED_TRACE(chooserUp ? "chooser up" : "at once");
        QFile::remove(mUser.LogPath());
        TesselProcess running(mUser, {});
        if (chooserUp)
            ASSERT_TRUE(WaitForLog(mUser, QStringLiteral("shown Picker")));
        running.Terminate();
        // Killed by the signal itself (before its handler is set) counts too.
        running.WaitForExit(3000);
        EXPECT_FALSE(running.IsRunning());
    }
}

TEST_F(TesselProcessTest, ARuntimeFolderOtherUsersCouldReachIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(StartPrinter());
    mUser.WritePreferences(SavedPrinter(mPrinter->Address()));
    ::chmod(QFile::encodeName(mUser.RuntimeDir()).constData(), 0777);

    TesselProcess running(mUser, {});
    ASSERT_TRUE(WaitForLog(mUser, QStringLiteral("shown Main")));
    EXPECT_TRUE(QDir(mUser.RuntimeDir()).entryList(QDir::System | QDir::Files).isEmpty())
        << "no socket is made where others could reach it";

    // So a second launch cannot reach the first: its quit request goes
    // nowhere, and it says so.
    QByteArray error;
    EXPECT_EQ(RunTessel(mUser, {QStringLiteral("--quit")}, {}, 10000, &error), 1);
    EXPECT_TRUE(error.contains("other users")) << error.toStdString();
    EXPECT_TRUE(error.contains("none was asked to quit")) << error.toStdString();
    QThread::msleep(300);
    EXPECT_TRUE(running.IsRunning());
    running.Terminate();
    EXPECT_EQ(running.WaitForExit(), 0);
}

} // namespace
