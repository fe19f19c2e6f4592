// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToolkitTestSupport.h"

#include "toolkit/CarbonApplication.h"
#include "toolkit/CarbonControl.h"
#include "toolkit/CarbonModalDialog.h"
#include "toolkit/CarbonWindow.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <vector>

namespace {

// Checks windows, modal dialogs and the way commands travel between them and the application. A
// command goes to the front window first and, if that does not take it, to the application;
// recording classes note what each one sees. Dialog tests run a real modal loop, with
// RunWithSteps() playing the user's actions from inside it. Other tests cover loading, ownership
// on closing, changes of bounds, click counts, menus and the sharing of button icons.
const uint32_t kAddProfile = FourCharCode("addp");
const uint32_t kWindowOnly = FourCharCode("wind");

// Makes itself the current application when constructed, so a test just has to declare one to
// catch the commands that no window takes. It refuses 'none', which gives the tests a command that
// nobody handles, and it decides the menu status of kAddProfile alone.
class RecordingApplication final : public CarbonApplication {
public:
    RecordingApplication() { SetCurrent(this); }
    bool HandleCommand(uint32_t command) override
    {
        commands.push_back(command);
        return command != FourCharCode("none");
    }
    bool UpdateCommandStatus(uint32_t command, QAction& item) override
    {
        if (command != kAddProfile)
            return false;
        item.setEnabled(addEnabled);
        return true;
    }
    std::vector<uint32_t> commands;
    bool addEnabled = true;
};

// Counts what the window is told and notes each command before deciding on it, so commands it
// passes on are in the list as well. The destructor reports through the given pointer, which must
// therefore outlive the window; null means that nobody asks.
class RecordingWindow : public CarbonWindow {
public:
    explicit RecordingWindow(bool* destroyed = nullptr,
                             WindowOwnership ownership = WindowOwnership::kWindowOwnedByCreator)
        : CarbonWindow(TestUiBundle(), QStringLiteral("Controls"), QStringLiteral("ControlsWindow"), ownership),
          mDestroyed(destroyed)
    {
    }
    ~RecordingWindow() override
    {
        if (mDestroyed)
            *mDestroyed = true;
    }
    bool HandleCommand(uint32_t command) override
    {
        commands.push_back(command);
        // Takes kWindowOnly itself and leaves the rest to the base class, whose answer decides
        // whether the command goes on to the application.
        return command == kWindowOnly || CarbonWindow::HandleCommand(command);
    }
    void Moved() override { ++moved; }
    void Resized() override { ++resized; }
    void Activated() override { ++activated; }

    std::vector<uint32_t> commands;
    int moved = 0;
    int resized = 0;
    int activated = 0;

private:
    bool* mDestroyed;
};

// Lets a test decide, even while the dialog runs, whether OK and Cancel may close it. okAsked
// counts each time OK is asked for, refusals included.
class TestDialog : public CarbonModalDialog {
public:
    TestDialog() : CarbonModalDialog(TestUiBundle(), QStringLiteral("Dialog"), QStringLiteral("TestDialog"), nullptr) {}
    TestDialog(const char* nib, const char* window)
        : CarbonModalDialog(TestUiBundle(), QString::fromLatin1(nib), QString::fromLatin1(window), nullptr)
    {
    }
    bool CanCloseOK() override
    {
        ++okAsked;
        return okAllowed;
    }
    bool CanCloseCancel() override { return cancelAllowed; }

    bool okAllowed = true;
    bool cancelAllowed = true;
    int okAsked = 0;
};

// Runs dialog while steps run one after another from the event loop, as a
// person's actions would arrive; fails rather than hangs if it never ends.
bool RunWithSteps(TestDialog& dialog, std::vector<std::function<void()>> steps)
{
    // The timer has no delay, so it fires once in each round of the event loop and runs one step.
    // index moves on before the step is called, so a step that runs events itself is not started
    // twice. When the steps are used up, about 50 further rounds are allowed for the dialog to
    // end; then the test is marked as failed and Cancel, now permitted, ends the run.
    int index = 0;
    QTimer driver;
    driver.setInterval(0);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (index < int(steps.size()))
            steps[index++]();
        else if (index++ > int(steps.size()) + 50) {
            ADD_FAILURE() << "the dialog never ended";
            dialog.cancelAllowed = true;
            dialog.Cancel();
        }
    });
    driver.start();
    dialog.Show();
    // True means cancelled, false means accepted with OK.
    return CarbonModalDialog::RunCarbonModalDialog(&dialog);
}

// Qt offers a key press that the target ignores to its parents, so a key pressed in a field can
// reach the dialog around it.
void PressKey(QWidget* target, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

using CarbonWindowTest = ToolkitTest;

TEST_F(CarbonWindowTest, LoadsTheNamedWindowAndKeepsAnEmptyOneForABadFile)
{
    const struct {
        const char* name;
        const char* nib;
        const char* window;
        // Stands for both checks below: the window reports that it loaded, and a control can be
        // found in it. When loading fails there must still be a window, so GetWindowRef() is not
        // null in any of the cases.
        bool loads;
    } kCases[] = {
        {"good file", "Controls", "ControlsWindow", true},
        {"missing file", "NoSuchNib", "ControlsWindow", false},
        {"other window name", "Controls", "SomeOtherWindow", false},
        {"malformed file", "Broken", "Broken", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CarbonWindow window(TestUiBundle(), c.nib, c.window);
        EXPECT_EQ(window.IsLoaded(), c.loads);
        ASSERT_NE(window.GetWindowRef(), nullptr);
        // Lookups on the stand-in window are silent no-ops.
        EXPECT_EQ(CarbonControl(&window, FourCharCode("Desc"), 0).IsValid(), c.loads);
    }
}

TEST_F(CarbonWindowTest, CommandsGoToTheFrontWindowFirstThenToTheApplication)
{
    RecordingApplication application;
    RecordingWindow window;
    ASSERT_TRUE(ShowAndActivate(window.GetWindowRef()));
    ASSERT_EQ(GetFrontWindow(), &window);

    // kWindowOnly stops at the window, so the application sees nothing. kAddProfile is refused by
    // the window and taken by the application. 'none' is refused by both, which is the one case
    // that gives kEventNotHandledErr. The window notes the command in all three, as it is asked
    // first.
    const struct {
        const char* name;
        uint32_t command;
        bool windowTakes;
        OSStatus status;
    } kCases[] = {
        {"taken by the window", kWindowOnly, true, kNoErr},
        {"passed on to the application", kAddProfile, false, kNoErr},
        {"taken by nobody", FourCharCode("none"), false, kEventNotHandledErr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        window.commands.clear();
        application.commands.clear();
        EXPECT_EQ(SendHICommand(c.command), c.status);
        EXPECT_EQ(window.commands, std::vector<uint32_t> {c.command});
        EXPECT_EQ(application.commands.size(), c.windowTakes ? 0u : 1u);
    }
}

TEST_F(CarbonWindowTest, WithoutAFrontWindowCommandsReachTheApplication)
{
    RecordingApplication application;
    EXPECT_EQ(SendHICommand(kAddProfile), kNoErr);
    EXPECT_EQ(application.commands, std::vector<uint32_t> {kAddProfile});
}

TEST_F(CarbonWindowTest, QuitDuringAModalRunCancelsTheDialogAndStillReachesTheApplication)
{
    RecordingApplication application;
    TestDialog dialog;
    bool frontWasDialog = false;
    const bool cancelled = RunWithSteps(dialog, {[&] {
                                            // Noted during the run, since the dialog is in front
                                            // only while it runs. As front window it gets Quit
                                            // first; that cancels its run, yet the command must
                                            // still go on to the application.
                                            frontWasDialog = GetFrontWindow() == &dialog;
                                            SendHICommand(kHICommandQuit);
                                        }});
    EXPECT_TRUE(frontWasDialog);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(application.commands, std::vector<uint32_t> {kHICommandQuit});
}

// The application's loop told to exit ends every loop inside it; the dialog
// was never answered, and reads as cancelled, not accepted.
TEST_F(CarbonWindowTest, ARunEndedFromOutsideReadsAsCancelled)
{
    TestDialog dialog;
    bool cancelled = false;
    QTimer::singleShot(0, [&] { cancelled = RunWithSteps(dialog, {[] { QCoreApplication::exit(0); }}); });
    // Run inside the application's own loop, as in the program; its end
    // lets the loops of later tests run again.
    QCoreApplication::exec();
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(dialog.IsRunning());
    // A run ended from outside puts no question to the dialog: CanCloseOK() is not called.
    EXPECT_EQ(dialog.okAsked, 0);
}

TEST_F(CarbonWindowTest, OKRefusedByCanCloseOKKeepsTheDialogRunning)
{
    TestDialog dialog;
    dialog.okAllowed = false;
    bool runningAfterRefusal = false;
    // Each step runs in its own round of the event loop, so the second one looks at the dialog
    // when the refused OK has been fully dealt with. The dialog must still be running and visible
    // then, not hidden and waiting.
    const bool cancelled =
        RunWithSteps(dialog,
                     {
                         [&] { SendHICommand(kHICommandOK); },
                         [&] { runningAfterRefusal = dialog.IsRunning() && dialog.GetWindowRef()->isVisible(); },
                         [&] {
                             dialog.okAllowed = true;
                             SendHICommand(kHICommandOK);
                         },
                     });
    EXPECT_TRUE(runningAfterRefusal);
    // Asked once for the refused OK and once for the one that ended the run.
    EXPECT_EQ(dialog.okAsked, 2);
    EXPECT_FALSE(cancelled);
}

TEST_F(CarbonWindowTest, CancelRefusedByCanCloseCancelKeepsTheDialogRunning)
{
    TestDialog dialog;
    dialog.cancelAllowed = false;
    bool runningAfterRefusal = false;
    const bool cancelled = RunWithSteps(dialog,
                                        {
                                            [&] { SendHICommand(kHICommandCancel); },
                                            [&] { runningAfterRefusal = dialog.IsRunning(); },
                                            [&] { SendHICommand(kHICommandOK); },
                                        });
    EXPECT_TRUE(runningAfterRefusal);
    // The run ends with OK after the refused Cancel, so the earlier attempt must leave no trace in
    // the result.
    EXPECT_FALSE(cancelled);
}

TEST_F(CarbonWindowTest, TheUsersWaysOutOfADialogEndTheRunAsOKOrCancelled)
{
    const struct {
        const char* name;
        std::function<void(QWidget*)> act;
        bool cancelled;
    } kCases[] = {
        {"OK button", [](QWidget* w) { w->findChild<QPushButton*>("ok")->click(); }, false},
        {"Return key", [](QWidget* w) { PressKey(w->findChild<QWidget*>("field"), Qt::Key_Return); }, false},
        {"Cancel button", [](QWidget* w) { w->findChild<QPushButton*>("cancel")->click(); }, true},
        {"Escape key", [](QWidget* w) { PressKey(w->findChild<QWidget*>("field"), Qt::Key_Escape); }, true},
        {"close box", [](QWidget* w) { w->close(); }, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TestDialog dialog;
        // Runs twice: the object is shown and run by its opener any number of times.
        for (int run = 0; run < 2; ++run) {
            // The second run has to end the same way as the first, so nothing of the first result
            // may remain in the dialog.
            EXPECT_EQ(RunWithSteps(dialog, {[&] { c.act(dialog.GetWindowRef()); }}), c.cancelled);
            EXPECT_FALSE(dialog.IsRunning());
        }
    }
}

TEST_F(CarbonWindowTest, EveryWayQtEndsADialogEndsTheRun)
{
    const auto box = [](QWidget* w, QDialogButtonBox::StandardButton which) {
        w->findChild<QDialogButtonBox*>()->button(which)->click();
    };
    // QDialog::Accepted is the one result that counts as OK. done(7) ends the dialog with another
    // value and hide() with none, and both read as cancelled.
    const struct {
        const char* name;
        std::function<void(QWidget*)> act;
        bool cancelled;
    } kCases[] = {
        {"accept()", [](QWidget* w) { static_cast<QDialog*>(w)->accept(); }, false},
        {"reject()", [](QWidget* w) { static_cast<QDialog*>(w)->reject(); }, true},
        {"done(Accepted)", [](QWidget* w) { static_cast<QDialog*>(w)->done(QDialog::Accepted); }, false},
        {"done(7)", [](QWidget* w) { static_cast<QDialog*>(w)->done(7); }, true},
        {"hide()", [](QWidget* w) { w->hide(); }, true},
        {"button box OK", [&](QWidget* w) { box(w, QDialogButtonBox::Ok); }, false},
        {"button box Cancel", [&](QWidget* w) { box(w, QDialogButtonBox::Cancel); }, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TestDialog dialog("ButtonBoxDialog", "ButtonBoxDialog");
        // The actions below cast the window to QDialog and look for its button box, so the
        // interface file must really have loaded.
        ASSERT_TRUE(dialog.IsLoaded());
        for (int run = 0; run < 2; ++run) {
            EXPECT_EQ(RunWithSteps(dialog, {[&] { c.act(dialog.GetWindowRef()); }}), c.cancelled);
            EXPECT_FALSE(dialog.IsRunning());
        }
    }
}

TEST_F(CarbonWindowTest, AnOKFromQtStillAsksCanCloseOKAndARefusalKeepsTheDialogShown)
{
    TestDialog dialog("ButtonBoxDialog", "ButtonBoxDialog");
    dialog.okAllowed = false;
    // OK comes in two ways here, first from the button box and then through accept(). Both must
    // ask CanCloseOK(), so okAsked ends at 2, and a refusal must leave the window on the screen.
    auto* window = static_cast<QDialog*>(dialog.GetWindowRef());
    bool shownAfterRefusal = false;
    const bool cancelled =
        RunWithSteps(dialog,
                     {
                         [&] { window->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click(); },
                         [&] { shownAfterRefusal = dialog.IsRunning() && window->isVisible(); },
                         [&] {
                             dialog.okAllowed = true;
                             window->accept();
                         },
                     });
    EXPECT_TRUE(shownAfterRefusal);
    EXPECT_EQ(dialog.okAsked, 2);
    EXPECT_FALSE(cancelled);
}

TEST_F(CarbonWindowTest, MenuItemsAreEnabledThroughTheFrontWindowThenTheApplication)
{
    RecordingApplication application;
    application.addEnabled = false;
    QAction add, close, quit, about, unknown;
    SetCommandID(&add, kAddProfile);
    SetCommandID(&close, kHICommandClose);
    SetCommandID(&quit, kHICommandQuit);
    SetCommandID(&about, kHICommandAbout);

    // Without a dialog the application decides 'addp' and nobody the others.
    EXPECT_TRUE(UpdateCommandStatusFor(kAddProfile, add));
    // True means that somebody has decided the item's state, here to disable it. False means that
    // nobody has, and then the item stays as it was: a new QAction is enabled, so close still is.
    EXPECT_FALSE(add.isEnabled());
    EXPECT_FALSE(UpdateCommandStatusFor(kHICommandClose, close));
    EXPECT_TRUE(close.isEnabled());

    TestDialog dialog;
    RunWithSteps(dialog, {[&] {
                     // Disabled beforehand so that the dialog's enabling of Quit can be seen.
                     // close and about start out enabled, so finding them disabled afterwards is
                     // the dialog's doing.
                     quit.setEnabled(false);
                     EXPECT_TRUE(UpdateCommandStatusFor(kHICommandQuit, quit));
                     EXPECT_TRUE(UpdateCommandStatusFor(kHICommandClose, close));
                     EXPECT_TRUE(UpdateCommandStatusFor(kHICommandAbout, about));
                     // A modal dialog leaves the rest to the application.
                     EXPECT_TRUE(UpdateCommandStatusFor(kAddProfile, add));
                     dialog.Cancel();
                 }});
    EXPECT_TRUE(quit.isEnabled());
    EXPECT_FALSE(close.isEnabled());
    EXPECT_FALSE(about.isEnabled());
}

TEST_F(CarbonWindowTest, MinimiseIsEnabledOnlyForWindowsWithAMinimiseButton)
{
    RecordingWindow window;
    TestDialog dialog;
    // One action serves both calls, so the second has to switch off what the first switched on;
    // leaving it alone would fail the test.
    QAction mini;
    EXPECT_TRUE(window.UpdateCommandStatus(kHICommandMinimizeWindow, mini));
    EXPECT_TRUE(mini.isEnabled());
    // A dialog is no CarbonWindow with a collapse box; the base answers for it.
    EXPECT_TRUE(dialog.CarbonWindow::UpdateCommandStatus(kHICommandMinimizeWindow, mini));
    EXPECT_FALSE(mini.isEnabled());
}

TEST_F(CarbonWindowTest, AWindowItsCreatorOwnsIsOnlyHiddenByEveryWayOfClosingIt)
{
    const struct {
        const char* name;
        std::function<void(RecordingWindow&)> close;
    } kCases[] = {
        {"close box", [](RecordingWindow& w) { EXPECT_TRUE(w.GetWindowRef()->close()); }},
        {"'clos' command", [](RecordingWindow& w) { SendCommandToWindow(&w, kHICommandClose); }},
        {"'clos' from its own button",
         [](RecordingWindow& w) {
             auto* button = w.GetWindowRef()->findChild<QPushButton*>("plain");
             SetCommandID(button, kHICommandClose);
             button->click();
         }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Outside the inner block, because the window's destructor writes to it at the end of that
        // block. False before the block ends and true after it shows that closing did not free the
        // window and that leaving the scope did.
        bool destroyed = false;
        {
            // On the stack, as the gallery's window is: freed once, here.
            RecordingWindow window(&destroyed);
            window.Show();
            c.close(window);
            // Runs what the close may have left in the event queue, so a late destruction would
            // show up in the next check.
            ProcessPendingEvents();
            EXPECT_FALSE(destroyed);
            ASSERT_NE(window.GetWindowRef(), nullptr);
            EXPECT_FALSE(window.GetWindowRef()->isVisible());
            // And it can come back.
            window.Show();
            EXPECT_TRUE(window.GetWindowRef()->isVisible());
        }
        EXPECT_TRUE(destroyed);
    }
}

TEST_F(CarbonWindowTest, TheLastWindowClosedByItsCloseBoxEndsTheApplication)
{
    // The gallery's case: a window on main's stack, the application's loop,
    // and the close box.
    RecordingWindow window;
    window.Show();
    // Runs when exec() below has started its loop. Closing the last visible window makes Qt quit
    // with 0, whereas the timer that gives up exits with 1, so the return value tells the two
    // endings apart.
    QTimer::singleShot(0, window.GetWindowRef(), [&] { window.GetWindowRef()->close(); });
    // Fails rather than hangs when the close does not end the loop.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    giveUp.start(5000);
    EXPECT_EQ(QApplication::exec(), 0);
}

TEST_F(CarbonWindowTest, CloseCommandDestroysAWindowMadeToGoOnCloseEvenFromItsOwnButton)
{
    {
        bool destroyed = false;
        // Made with new and not deleted here, because closing destroys it. The pointer must not be
        // used after the command has been sent, so the outcome is read from destroyed, which has
        // to be true at once, before further events run.
        auto* window = new RecordingWindow(&destroyed, WindowOwnership::kWindowDestroyedOnClose);
        window->Show();
        SendCommandToWindow(window, kHICommandClose);
        EXPECT_TRUE(destroyed);
    }
    {
        // The button that closes the window is on the call stack while the
        // window goes; its widget must outlive the click.
        bool destroyed = false;
        auto* window = new RecordingWindow(&destroyed, WindowOwnership::kWindowDestroyedOnClose);
        auto* button = window->GetWindowRef()->findChild<QPushButton*>("plain");
        SetCommandID(button, kHICommandClose);
        window->Show();
        button->click();
        EXPECT_TRUE(destroyed);
        // Lets work left over from the click finish inside this test.
        ProcessPendingEvents();
    }
}

TEST_F(CarbonWindowTest, ABoundsChangeThatMovesAndResizesReportsOnlyTheResize)
{
    RecordingWindow window;
    window.Show();
    // Showing a window brings moves and resizes of its own. They are let through first, and the
    // counters are set to zero before each case.
    ProcessPendingEvents();

    const struct {
        const char* name;
        // Each rectangle is judged against the one before, so the order of the cases matters. The
        // second keeps the corner at 40, 50 and grows by 10 each way; the third changes corner and
        // size and must count as a resize alone. The first is a pure move only if the window
        // starts out 420 by 300.
        QRect geometry;
        int moved;
        int resized;
    } kCases[] = {
        {"move only", QRect(40, 50, 420, 300), 1, 0},
        {"resize only", QRect(40, 50, 430, 310), 0, 1},
        {"move and resize", QRect(60, 70, 400, 280), 0, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        window.moved = window.resized = 0;
        window.GetWindowRef()->setGeometry(c.geometry);
        ProcessPendingEvents();
        EXPECT_EQ(window.moved, c.moved);
        EXPECT_EQ(window.resized, c.resized);
    }
}

TEST_F(CarbonWindowTest, ClickCountComesFromTheLatestMouseDownAnywhereInTheWindow)
{
    RecordingWindow window;
    window.Show();
    // The events go to a child and not to the window itself, so the window has to notice mouse
    // presses inside its children. A press gives 1, and the double click that follows gives 2.
    QWidget* child = window.GetWindowRef()->findChild<QWidget*>("description");
    const QPointF at(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, child->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(child, &press);
    EXPECT_EQ(window.GetClickCount(), 1u);
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, child->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(child, &twice);
    EXPECT_EQ(window.GetClickCount(), 2u);
}

TEST_F(CarbonWindowTest, AttachedMenusSendTheirCommands)
{
    RecordingApplication application;
    QMenu menu;
    QAction* add = menu.addAction(QStringLiteral("Add"));
    SetCommandID(add, kAddProfile);
    CarbonApplication::AttachMenu(&menu);
    // Attached a second time on purpose: the menu must not be connected twice, or one trigger
    // would send the command twice.
    CarbonApplication::AttachMenu(&menu);
    add->trigger();
    EXPECT_EQ(application.commands, std::vector<uint32_t> {kAddProfile});

    application.addEnabled = false;
    // Asks for the status of the menu's items again, so the application's changed answer reaches
    // the action.
    CarbonApplication::UpdateMenu(&menu);
    EXPECT_FALSE(add->isEnabled());
}

} // namespace

// The pixmap cache keys a drawn icon by its instance: a standard button with
// a new icon in every dialog adds an entry each time it is opened. A style
// sheet gives each load a style of its own, which must not defeat the sharing.
TEST_F(CarbonWindowTest, StandardButtonsOfEveryLoadShareOneIconPerKind)
{
    const ScopedButtonIconsStyle buttonIcons;

    for (const char* name : {"ButtonBoxDialog", "StyledButtonBoxDialog"}) {
        SCOPED_TRACE(name);
        const QString window = QString::fromLatin1(name);
        // Both windows stay alive during the comparison, so each has its own buttons and equal
        // icon keys cannot come from one load replacing the other.
        CarbonWindow first(TestUiBundle(), window, window);
        CarbonWindow second(TestUiBundle(), window, window);
        ASSERT_TRUE(first.IsLoaded() && second.IsLoaded());
        auto* firstBox = first.GetWindowRef()->findChild<QDialogButtonBox*>();
        auto* secondBox = second.GetWindowRef()->findChild<QDialogButtonBox*>();
        ASSERT_TRUE(firstBox && secondBox);
        for (const QDialogButtonBox::StandardButton kind : {QDialogButtonBox::Ok, QDialogButtonBox::Cancel}) {
            SCOPED_TRACE(int(kind));
            ASSERT_TRUE(firstBox->button(kind) && secondBox->button(kind));
            // Null icons all have the same key, so without this check buttons with no icon would
            // pass the comparison.
            ASSERT_FALSE(firstBox->button(kind)->icon().isNull());
            EXPECT_EQ(firstBox->button(kind)->icon().cacheKey(), secondBox->button(kind)->icon().cacheKey());
        }
    }
}
