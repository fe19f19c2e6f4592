// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToolkitTestSupport.h"

#include "printer/Progress.h"
#include "printer/ScriptedTransport.h"
#include "support/FakeTickClock.h"
#include "support/TestBundle.h"
#include "windows/CarbonProgressWindow.h"
#include "windows/ProgressWindowSink.h"

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdlib>
#include <memory>

namespace {

// Drives the progress window through the global progress functions and checks when it shows, what
// it says and how a wait ends. ProgressDialogReset hides it and starts a grace period,
// ProgressDialogBusy shows it once that period is over, and ProgressDialogStatus changes the text
// alone. The fixture registers a ProgressWindowSink of its own as the global sink, so a test can
// act through the functions and look at the result through the sink. Time comes from a fake clock
// that the tests move by hand. Tests that quit or end the application run in child processes.
class CarbonProgressWindowTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        sink = std::make_unique<ProgressWindowSink>(ShippedBundle());
        SetProgressSink(sink.get());
    }
    void TearDown() override
    {
        // The sink and its window go before the base class takes down its own set-up.
        sink.reset();
        ToolkitTest::TearDown();
    }
    // Asked for anew on each call and not kept, since a test may replace the sink and with it the
    // window.
    QWidget* Window() { return sink->GetProgressDialog()->GetWindowRef(); }
    QString Shown() { return sink->GetProgressDialog()->GetDescription(); }
    static QString Localised(const char* key) { return ShippedBundle().CopyLocalizedString(QString::fromLatin1(key)); }

    // Counts 60 ticks to the second, so the half second of grace is 30 ticks.
    FakeTickClock clock {5000};
    std::unique_ptr<ProgressWindowSink> sink;
};

TEST_F(CarbonProgressWindowTest, TheWindowWaitsOutTheHalfSecondGracePeriod)
{
    const struct {
        const char* name;
        // The limit is inclusive: 29 ticks keep the window hidden and 30 show it.
        uint32_t ticksAfterReset;
        bool shown;
    } kCases[] = {
        {"an answer within the grace period", 29, false},
        {"exactly half a second", 30, true},
        {"a long wait", 600, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Also hides the window that an earlier case has left open, which the check two lines down
        // relies on.
        ProgressDialogReset();
        ProgressDialogBusy();
        EXPECT_FALSE(sink->IsVisible());
        clock.Advance(c.ticksAfterReset);
        ProgressDialogBusy();
        EXPECT_EQ(sink->IsVisible(), c.shown);
        EXPECT_EQ(Window()->isVisible(), c.shown);
    }
}

TEST_F(CarbonProgressWindowTest, OnceShownTheWindowStaysUntilTheNextReset)
{
    ProgressDialogReset();
    clock.Advance(31);
    ProgressDialogBusy();
    ASSERT_TRUE(sink->IsVisible());

    // Later operations report and poll; the window stays with the new text.
    ProgressDialogStatus(QStringLiteral("ProgressGettingProfiles"));
    // One tick, far less than a grace period: a window already shown does not start to wait again.
    clock.Advance(1);
    ProgressDialogBusy();
    EXPECT_TRUE(Window()->isVisible());
    EXPECT_EQ(Shown(), Localised("ProgressGettingProfiles"));

    ProgressDialogReset();
    EXPECT_FALSE(sink->IsVisible());
    EXPECT_FALSE(Window()->isVisible());
    // A fresh grace period starts with the reset.
    clock.Advance(29);
    // By now 61 ticks have passed since the first reset (31 + 1 + 29) but only 29 since the
    // second, so a hidden window proves that the later reset counts.
    ProgressDialogBusy();
    EXPECT_FALSE(sink->IsVisible());
}

// SetUp makes no reset, so no grace period is running. The close box test uses the same rule to
// get a visible window from a single call.
TEST_F(CarbonProgressWindowTest, ABusyCallBeforeAnyResetShowsTheWindowAtOnce)
{
    ProgressDialogBusy();
    EXPECT_TRUE(sink->IsVisible());
}

TEST_F(CarbonProgressWindowTest, StatusChangesTheTextWithoutShowingTheWindow)
{
    ProgressDialogReset();
    const struct {
        const char* name;
        const char* key;
        // The expected text is looked up in the same bundle, so the cases do not depend on the
        // wording of one language.
        QString shown;
    } kCases[] = {
        {"a key of the strings table", "ProgressConnecting", Localised("ProgressConnecting")},
        {"a second report replaces the first", "ProgressDeletingProfile", Localised("ProgressDeletingProfile")},
        {"a key without an entry shows itself", "ProgressNoSuchKey", QStringLiteral("ProgressNoSuchKey")},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ProgressDialogStatus(QString::fromLatin1(c.key));
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_FALSE(Window()->isVisible());
    }
}

TEST_F(CarbonProgressWindowTest, ABatchShowsAtOnceCountsItsStepsAndOutlastsTheirResets)
{
    ProgressDialogReset();
    auto* bar = Window()->findChild<QProgressBar*>();
    ASSERT_TRUE(bar);
    {
        // The batch lasts as long as this object: its constructor shows the window and sets the
        // bar's range, and the end of the block hides it.
        ProgressBatch batch(3);
        EXPECT_TRUE(Window()->isVisible()) << "long work shows at once, not after the grace period";
        EXPECT_EQ(bar->maximum(), 3);
        // The number is the count of finished steps, so 1 goes with the text of the second step. A
        // status reported afterwards is added on a line below this text and does not replace it.
        batch.Step(1, QStringLiteral("Second of three"));
        ProgressDialogStatus(QStringLiteral("ProgressReadingProfile"));
        EXPECT_EQ(bar->value(), 1);
        EXPECT_EQ(Shown(), QStringLiteral("Second of three\n") + Localised("ProgressReadingProfile"));
        // Each step is a printer flow that ends in a reset.
        ProgressDialogReset();
        EXPECT_TRUE(Window()->isVisible());
        {
            // A nested batch changes neither the range nor the visibility, at its start or at its
            // end; 9 here must not replace the 3.
            ProgressBatch inner(9);
            EXPECT_EQ(bar->maximum(), 3) << "the outer batch stays in charge";
        }
        EXPECT_TRUE(Window()->isVisible());
    }
    EXPECT_FALSE(Window()->isVisible());
    EXPECT_EQ(bar->maximum(), 0) << "indeterminate again for single exchanges";
    ProgressDialogBusy();
    EXPECT_FALSE(sink->IsVisible()) << "a fresh grace period after the batch";
}

TEST_F(CarbonProgressWindowTest, TheWindowIsMadeHiddenIndeterminateAndWithoutCancel)
{
    CarbonProgressWindow* window = sink->GetProgressDialog();
    ASSERT_TRUE(window->IsLoaded());
    // Asking again gives the same window, not a second one.
    EXPECT_EQ(sink->GetProgressDialog(), window);
    EXPECT_FALSE(window->GetWindowRef()->isVisible());
    auto* bar = window->GetWindowRef()->findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    // A QProgressBar whose minimum and maximum are both 0 shows a busy indicator instead of a
    // share done.
    EXPECT_EQ(bar->maximum(), 0);
    // isHidden and not isVisible: the window itself is not on screen, so isVisible would be false
    // for the button in either state. The same holds for the check after SetProgressMax.
    EXPECT_TRUE(window->GetWindowRef()->findChild<QPushButton*>()->isHidden());

    window->SetProgressMax(100, true);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_FALSE(window->GetWindowRef()->findChild<QPushButton*>()->isHidden());
}

TEST_F(CarbonProgressWindowTest, WhileShownTheWindowHoldsBackInputToOtherWindowsButEventsFlow)
{
    ProgressDialogReset();
    clock.Advance(30);

    // A timer stands for the drawing and housekeeping that must go on.
    bool timerRan = false;
    // A zero timer fires only when events are processed. The test runs no event loop itself, so
    // timerRan becomes true only if ProgressDialogBusy handles events.
    QTimer::singleShot(0, [&] { timerRan = true; });
    ProgressDialogBusy();
    EXPECT_TRUE(timerRan);
    EXPECT_EQ(Window()->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(QApplication::activeModalWidget(), Window());

    ProgressDialogReset();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(CarbonProgressWindowTest, TheCloseBoxDoesNotDestroyTheWindow)
{
    ProgressDialogBusy();
    Window()->close();
    // Lets a deletion that was put off to the event loop take place before the window is looked
    // at.
    ProcessPendingEvents();
    EXPECT_NE(sink->GetProgressDialog()->GetWindowRef(), nullptr);
    ProgressDialogStatus(QStringLiteral("ProgressConnecting"));
    EXPECT_EQ(Shown(), Localised("ProgressConnecting"));
}

TEST_F(CarbonProgressWindowTest, ThePositionIsSavedWhenTheWindowGoesAndRestoredWhenItComes)
{
    sink->GetProgressDialog()->GetWindowRef()->move(50, 60);
    // Unregisters the old sink before it is destroyed, so that the global never points to a dead
    // object. The next line builds the new sink first and then destroys the old one; Window() asks
    // the new one.
    SetProgressSink(nullptr);
    sink = std::make_unique<ProgressWindowSink>(ShippedBundle());
    EXPECT_EQ(Window()->pos(), QPoint(50, 60));
}

TEST_F(CarbonProgressWindowTest, InstallingMakesTheWindowThePrinterLinksSink)
{
    // Clears the fixture's sink, so that the one found below can only come from
    // InstallProgressWindow.
    SetProgressSink(nullptr);
    InstallProgressWindow();
    EXPECT_NE(GetProgressSink(), nullptr);
    EXPECT_NE(GetProgressDialog(), nullptr);
    RemoveProgressWindow();
    EXPECT_EQ(GetProgressSink(), nullptr);
}

// A printer that takes the link and never answers the echo probe.
std::unique_ptr<ScriptedPrinter> SilentPrinter(FakeTickClock& clock)
{
    using S = ScriptedTransport;
    // The probe contains the tick count, so the expected bytes are fixed when the script is made.
    // The clock must not move between this call and the probe: made at tick 5000, the script
    // accepts only a probe that ends in 5000.
    const QByteArray echo =
        QByteArray("@PJL ECHO Morvane ICC Profile Downloader ") + QByteArray::number(clock.Ticks()) + "\r\n";
    return std::make_unique<ScriptedPrinter>(
        clock, std::vector<S::Step> {S::ExpectWrite(Uel()), S::ExpectWrite(echo), S::Silence()});
}

// Both cases face the same silent printer and differ only in the press of the button. The clock is
// not set back between them, so each makes a new script and takes its own start.
TEST_F(CarbonProgressWindowTest, TheConnectionCheckEndsWithTheTimeOutOrAtCancel)
{
    const struct {
        const char* name;
        bool pressCancel;
        PrinterStatus status;
    } kCases[] = {
        {"the time-out runs out", false, kPrinterTimedOut},
        {"the Cancel button", true, kPrinterCancelled},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ProgressDialogReset();
        const std::unique_ptr<ScriptedPrinter> printer = SilentPrinter(clock);
        const uint32_t start = clock.Ticks();
        // Queued now, pressed by the first events the wait hands on.
        if (c.pressCancel)
            QTimer::singleShot(0, [this] { Window()->findChild<QPushButton*>()->click(); });
        EXPECT_EQ(CheckAvailableCancellably(*printer), c.status);
        // An empty text means that the writes were those of the script, so the status comes from
        // the wait and not from a wrong probe.
        EXPECT_EQ(printer->Mismatch(), "");
        if (c.pressCancel)
            EXPECT_LT(clock.Ticks() - start, 120u) << "the wait ends at the press, not with the time-out";
        EXPECT_FALSE(printer->IsCancelled()) << "the next work on the link is not stopped";
        EXPECT_FALSE(sink->IsVisible());
    }
}

// A quit (SIGTERM, tessel --quit) stops every cancellable work for good, so
// it is tried in a process of its own.
[[noreturn]] void QuitDuringTheConnectionCheck(FakeTickClock& clock)
{
    const std::unique_ptr<ScriptedPrinter> printer = SilentPrinter(clock);
    const uint32_t start = clock.Ticks();
    // Queued before the blocking call, so it runs once the wait handles events. Unlike the button
    // it names no printer: CancelAll is static.
    QTimer::singleShot(0, [] { CancellableWork::CancelAll(); });
    // Exit code 0 needs both a cancelled status and fewer than 120 ticks, two seconds, on the
    // clock; otherwise the child ends with 3 and the parent's test fails.
    const PrinterStatus status = CheckAvailableCancellably(*printer);
    // Ended by the quit, not by the time-out.
    std::exit(status == kPrinterCancelled && clock.Ticks() - start < 120 ? 0 : 3);
}

TEST_F(CarbonProgressWindowTest, AQuitEndsTheConnectionCheck)
{
    // In this style googletest starts the test program again for the child instead of only
    // forking, so the child goes through the fixture's SetUp itself.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(QuitDuringTheConnectionCheck(clock), ::testing::ExitedWithCode(0), "");
}

// In a fresh process of its own: its own application, preferences in a
// folder of its own; the window installed and shown, then the application
// ended without removing it.
[[noreturn]] void InstallAndEndTheApplication()
{
    QTemporaryDir settings;
    // Must come before the window is installed, since setPath affects only QSettings objects made
    // afterwards.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    // QApplication keeps a reference to argc and uses argv, so both must outlive it. As locals of
    // a function that ends in std::exit they do.
    int argc = 1;
    char name[] = "progress-lifetime";
    char* argv[] = {name, nullptr};
    // On the heap, so that the application can be ended in the middle of the function and the
    // global sink checked after it.
    auto application = std::make_unique<QApplication>(argc, argv);
    InstallProgressWindow();
    GetProgressDialog()->Show();
    QCoreApplication::processEvents();
    application.reset();
    const bool gone = GetProgressSink() == nullptr;
    // std::exit also runs the static destructors, so a window left in the global would be deleted
    // at this point, and a crash there would not give exit code 0 either.
    std::exit(gone ? 0 : 3);
}

// The installed window lives in a global; the application object's end must
// take it away, or the static destructors would delete a widget after Qt.
TEST(CarbonProgressWindowTestLifetime, TheInstalledWindowGoesWithTheApplication)
{
    // The test has no fixture, so no set-up of this file's class runs in the child before it makes
    // its own QApplication.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(InstallAndEndTheApplication(), ::testing::ExitedWithCode(0), "");
}

} // namespace
