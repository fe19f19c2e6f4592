// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's flows, run by the real client against the simulator on
// loopback (on a free address it picks, or 127.0.5.1 and up where a test
// needs the address fixed), with alerts answered by the test and the edit
// dialog answered as a person would.

#include "IntegrationSupport.h"
#include "ToolkitTestSupport.h"

#include "base/Bundle.h"
#include "base/FourCharCode.h"
#include "base/TesselInfo.h"
#include "printer/PrinterConnectionTCP.h"
#include "printer/Progress.h"
#include "printer/workflow/KeepFolder.h"
#include "printer/workflow/PrinterBackup.h"
#include "printer/workflow/ProfileWorkflow.h"
#include "profile/ProfileList.h"
#include "support/ClockAdvancingSink.h"
#include "support/FakeTickClock.h"
#include "toolkit/CarbonAlert.h"
#include "toolkit/Translations.h"
#include "windows/CarbonProgressWindow.h"
#include "windows/EditCommentWindow.h"
#include "windows/EditProfileWindow.h"
#include "windows/PrinterLogWindow.h"
#include "windows/ProfileBrowserStorage.h"
#include "windows/ProgressWindowSink.h"
#include "windows/TesselWindow.h"

#include "base/Sha256.h"
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <deque>
#include <functional>
#include <unistd.h>

// Readable strings in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// Snapshot keys are paths inside the simulator's store. This is the common prefix for RGB
// profiles, and a number with a suffix follows it: number 2 gives "2_Pro_icc" for the profile
// itself and "2_Information" for the text that describes it.
const QString kRgbDir = QStringLiteral("1/common/smaps_env/color/addon/rgb/");

// Expected alert texts come from the same string table the windows read, so rewording a string
// does not break a test. What a test pins down is which key was used, and with which arguments.
QString Text(const char* key) { return Bundle::Main().CopyLocalizedString(QString::fromLatin1(key)); }

QString KindName(ZanType kind) { return TesselInfo(&Bundle::Main()).GetProfileType(kind); }

// Answers every alert with the next button of a queue (1 when it runs dry)
// and records each alert's message.
class AlertAnswers {
public:
    // Alerts raised while this object lives are answered at once, without a person. The queue is
    // consumed in order: with {1, 0}, the first alert gets 1, the second 0 and a third gets 1
    // again. The responder is shared by the whole program, so a second AlertAnswers takes over
    // from the first, and from then on the first records nothing more.
    explicit AlertAnswers(std::deque<int16_t> buttons = {}) : mButtons(std::move(buttons))
    {
        // The responder keeps a pointer to this object, so the object must stay where it was built
        // for as long as alerts can come.
        CarbonAlert::SetResponder([this](const CarbonAlert& alert) {
            mMessages.push_back(alert.GetMessage());
            mExplanations.push_back(alert.GetExplanation());
            mTypes.push_back(alert.GetAlertType());
            // What is recorded is the title of the alert's default button, not of the button this
            // object answers with. A test can thus check the wording even when it answers Cancel.
            mDefaultButtons.push_back(alert.GetButtonTitle(alert.GetDefaultButton()));
            if (mButtons.empty())
                return int16_t(1);
            const int16_t button = mButtons.front();
            mButtons.pop_front();
            return button;
        });
    }
    // Takes the responder away before the lists it writes to are gone. It does not bring back the
    // responder of an outer AlertAnswers, so a test that needs answers after an inner scope makes
    // a new object there.
    ~AlertAnswers() { CarbonAlert::SetResponder({}); }
    const QStringList& Messages() const { return mMessages; }
    const QStringList& Explanations() const { return mExplanations; }
    const std::vector<int16_t>& Types() const { return mTypes; }
    const QStringList& DefaultButtons() const { return mDefaultButtons; }

private:
    std::deque<int16_t> mButtons;
    QStringList mMessages;
    QStringList mExplanations;
    std::vector<int16_t> mTypes;
    QStringList mDefaultButtons;
};

// Answers the edit dialog each time the add flow runs it: one step per run,
// which may change the entries and then says whether to press OK.
class DialogAnswers {
public:
    using Step = std::function<bool(EditProfileWindow&)>;

    // The add flow runs the dialog in an event loop of its own and does not return until the
    // dialog ends, so the test cannot act after calling it. The timer set up here fires inside
    // that loop and does the answering. Construct this before starting the flow.
    DialogAnswers(TesselWindow& window, std::vector<Step> steps) : mWindow(window), mSteps(std::move(steps))
    {
        mTimer.setInterval(1);
        // The connection needs no context object: its sender is a member, so the timer and the
        // connection go together with the object the lambda points to.
        QObject::connect(&mTimer, &QTimer::timeout, [this] { Answer(); });
        mTimer.start();
    }
    // Counts the runs that have been answered, those without a step of their own included. A
    // dialog that came back once too often therefore shows up here.
    int Runs() const { return mRuns; }

private:
    // Called on each tick. It finds the dialog of the moment afresh because the window may have
    // none between runs, then lets the step for this run change the entries and ends the run with
    // OK or Cancel.
    void Answer()
    {
        EditProfileWindow* dialog = mWindow.GetEditDialog();
        // A timer tick inside the dialog's loop is a run not answered yet:
        // each answer ends its run before the loop sees another tick.
        if (!dialog || !dialog->IsRunning())
            return;
        // The number is taken before the step runs. Once the steps are used up, the answer is
        // Cancel: with one step and two runs, the second run is cancelled, so a dialog that
        // returns unexpectedly ends the flow instead of hanging the test.
        const size_t step = size_t(mRuns++);
        const bool ok = step < mSteps.size() && mSteps[step](*dialog);
        SendCommandToWindow(dialog, ok ? kHICommandOK : kHICommandCancel);
    }

    TesselWindow& mWindow;
    std::vector<Step> mSteps;
    QTimer mTimer;
    int mRuns = 0;
};

// Presses number button b (1 to 12) of the shown page.
void Press(EditProfileWindow& dialog, int32_t b)
{
    // Controls are found by a four-character signature and a number, and here the number is the
    // profile number on the button. The assertion on the next line leaves just this helper when
    // the button is missing, so the step that called it still goes on.
    auto* button = qobject_cast<QAbstractButton*>(dialog.FindControl({FourCharCode("prid"), b}));
    ASSERT_TRUE(button);
    button->click();
}

QString Comment(EditProfileWindow& dialog)
{
    // A missing field gives a null string, so the caller's comparison fails with a readable
    // message and the test does not crash.
    auto* field = qobject_cast<QLineEdit*>(dialog.FindControl({FourCharCode("comm"), 0}));
    return field ? field->text() : QString();
}

// Base for the tests that need a window, mostly with a simulated printer behind it. Open() makes
// the printer, the connection and the window in that order, and Store() puts profiles on the
// printer without the window. The window learns of those at its next Refresh(), which is why the
// tests call it after storing.
class TesselWindowTest : public ToolkitTest {
protected:
    // Starts a simulator (at address, else where it finds room) and a window on it.
    void Open(const QStringList& simOptions = {}, const QString& address = SimulatorProcess::kAutoAddress)
    {
        // Open() may be called again in the same test, as the table-driven tests do for each case;
        // the assignments replace the earlier simulator, connection and window. The address is
        // read from the simulator after Start(), since an automatic address is its own choice.
        mSim = std::make_unique<SimulatorProcess>(address, simOptions);
        ASSERT_EQ(mSim->Start(), QString());
        mConnection = std::make_unique<PrinterConnectionTCP>(PrinterConnectInfo {mSim->Address().toUtf8()});
        mWindow = NewWindow();
        // The window gets a plain pointer and the fixture keeps the ownership. Whoever replaces
        // mConnection has to point the window at the new one.
        mWindow->SetConnection(mConnection.get());
    }
    static std::unique_ptr<TesselWindow> NewWindow()
    {
        return std::make_unique<TesselWindow>(Bundle::Main(), QStringLiteral("Main"), QStringLiteral("Main"));
    }
    void TearDown() override
    {
        // The window goes before the toolkit's own tear-down. The connection and the simulator are
        // members and are destroyed after TearDown(), so both still exist while the window closes.
        mWindow.reset();
        ToolkitTest::TearDown();
    }
    // Stores a profile through the workflow, as another front end would.
    void Store(const QString& path, ZanType kind, uint32_t id, const QString& comment)
    {
        // The kind, number and comment set here override whatever the new ColorProfile object
        // started with. The empty last argument and the direct use of the workflow keep dialogs
        // and alerts out, and anything but kDone stops the helper.
        ColorProfile profile(path);
        profile.SetZanType(kind);
        profile.SetProfileID(id);
        profile.SetComments(comment);
        ASSERT_EQ(ProfileWorkflow(*mConnection).Add(profile, profile.GetProfileBytes(), {}), WorkflowOutcome::kDone);
    }
    int Rows() { return int(mWindow->GetProfileBrowser().CountItems(kDataBrowserItemAnyState)); }
    bool DeleteEnabled()
    {
        // A control that is not there counts as disabled. A test that expects false should
        // therefore also see true at some point, as the deletion test does.
        QWidget* button = mWindow->FindControl({FourCharCode("delp"), 0});
        return button && button->isEnabled();
    }

    ProfileFiles mFiles;
    // Members are destroyed in reverse order of declaration: window, connection, simulator, files.
    // Keep this order, as each one uses those declared above it.
    std::unique_ptr<SimulatorProcess> mSim;
    std::unique_ptr<PrinterConnectionTCP> mConnection;
    std::unique_ptr<TesselWindow> mWindow;
};

// The plain case from end to end: number 1 is taken, so the dialog proposes 2, and the upload
// leaves two files under that number. The file name has a letter outside ASCII to check that it
// reaches the info file as UTF-8.
TEST_F(TesselWindowTest, AddUploadsTheFileAndShowsIt)
{
    Open();
    const QString path = mFiles.Rgb(QStringLiteral("B\u00fcro sRGB.icc"), "Office proofs");
    Store(mFiles.Rgb(QStringLiteral("old.icc"), "Old"), kZanTypeRGB, 1, QStringLiteral("Old"));
    ASSERT_TRUE(mWindow->Refresh());
    EXPECT_EQ(Rows(), 1);

    AlertAnswers alerts;
    DialogAnswers answers(*mWindow, {[](EditProfileWindow& dialog) {
        EXPECT_EQ(dialog.GetProfileType(), kZanTypeRGB);
        EXPECT_EQ(dialog.GetProfileID(), 2) << "the lowest number the printer does not use";
        EXPECT_EQ(Comment(dialog), QStringLiteral("Office proofs")) << "the description starts the comment";
        // The info file has one entry per line, so a line break in the comment could forge an
        // entry. Carriage return and line feed each become a space, so "Proofs\r\nSymbolSet=1" is
        // stored as "Proofs  SymbolSet=1" with two spaces, still on the Comment line.
        dialog.SetComments(QStringLiteral("Proofs\r\nSymbolSet=1"));
        return true;
    }});
    EXPECT_TRUE(mWindow->DoAddProfile(path, false));
    EXPECT_EQ(answers.Runs(), 1);
    EXPECT_TRUE(alerts.Messages().isEmpty()) << alerts.Messages().join('|').toStdString();
    EXPECT_EQ(mWindow->GetEditDialog(), nullptr);

    // The store is read straight from the simulator's folder and not through the window, so the
    // check does not depend on the list code it runs beside.
    const StoreSnapshot stored = Snapshot(mSim->StoreDir());
    EXPECT_EQ(stored.value(kRgbDir + "2_Pro_icc"), ReadAll(path)) << "byte for byte";
    EXPECT_EQ(QString::fromUtf8(stored.value(kRgbDir + "2_Information")),
              QStringLiteral("[RGB2]\r\nSymbolSet=%1\r\nPath=1:\\common\\smaps_env\\color\\addon\\rgb\\\r\n"
                             "Date=20230314\r\nFileName=B\u00fcro sRGB.icc\r\nComment=Proofs  SymbolSet=1\r\n")
                  .arg(ColorProfile().GetSymbolSet()))
        << "six lines, and a typed line break cannot add a seventh";
    EXPECT_EQ(Rows(), 2) << "the list is read again";
    // The list read after the upload has no selected row, so there is nothing for Delete to act
    // on.
    EXPECT_FALSE(DeleteEnabled());
}

// Cancel on the collision alert is not the end of the flow: the dialog comes back with what the
// user had entered. The number found to be taken is marked used, and the next free one is
// proposed.
TEST_F(TesselWindowTest, CollisionCancelThenAnotherNumber)
{
    Open();
    Store(mFiles.Rgb(QStringLiteral("kept.icc"), "Kept"), kZanTypeRGB, 1, QStringLiteral("Kept"));
    // The window's list predates the stored profile: only the printer's own
    // check finds the collision.
    mConnection->Refresh();
    // Without a list the window cannot know that 1 is taken, so the first run of the dialog
    // proposes it. The next run proposes 2, as the failed attempt has taught the dialog about 1.
    mWindow->SetProfileList(nullptr);
    const StoreSnapshot before = Snapshot(mSim->StoreDir());
    const QString path = mFiles.Rgb(QStringLiteral("new.icc"), "New");

    AlertAnswers alerts({2}); // the collision alert: Cancel
    DialogAnswers answers(*mWindow,
                          {[](EditProfileWindow& dialog) {
                               EXPECT_EQ(dialog.GetProfileID(), 1);
                               return true;
                           },
                           [](EditProfileWindow& dialog) {
                               EXPECT_TRUE(dialog.IsNumberUsed(1)) << "the number is blocked";
                               EXPECT_EQ(dialog.GetProfileID(), 2);
                               EXPECT_EQ(Comment(dialog), QStringLiteral("New"));
                               return true;
                           }});
    EXPECT_TRUE(mWindow->DoAddProfile(path, false));
    EXPECT_EQ(answers.Runs(), 2);
    EXPECT_EQ(alerts.Messages(), QStringList {Text("ProfileIDCollisionError")}) << "one alert only";
    const StoreSnapshot after = Snapshot(mSim->StoreDir());
    // Compares the stored profile with its state before the flow, so a number refused by the user
    // is shown to be left as it was.
    EXPECT_EQ(after.value(kRgbDir + "1_Pro_icc"), before.value(kRgbDir + "1_Pro_icc"));
    EXPECT_EQ(after.value(kRgbDir + "2_Pro_icc"), ReadAll(path));
    EXPECT_EQ(Rows(), 2);
}

// Replacing is a choice the user makes by pressing a number that is marked as used and then
// confirming. The profile that was there is kept in a folder on this computer, and a second alert
// tells the user where.
TEST_F(TesselWindowTest, CollisionReplaceDeletesThenUploadsThenRefreshes)
{
    Open();
    Store(mFiles.Rgb(QStringLiteral("old.icc"), "Old"), kZanTypeRGB, 3, QStringLiteral("Old"));
    ASSERT_TRUE(mWindow->Refresh());
    const QString path = mFiles.Rgb(QStringLiteral("new.icc"), "New");

    // One answer is enough for two alerts. The collision alert takes this 1, and the closing note
    // finds the queue empty and gets 1 as well.
    AlertAnswers alerts({1}); // Replace
    DialogAnswers answers(*mWindow, {[](EditProfileWindow& dialog) {
        EXPECT_TRUE(dialog.IsNumberUsed(3)) << "used numbers are marked";
        Press(dialog, 3);
        EXPECT_EQ(dialog.GetProfileID(), 3);
        return true;
    }});
    EXPECT_TRUE(mWindow->DoAddProfile(path, false));
    EXPECT_EQ(answers.Runs(), 1);
    // A warning that names what goes; then the window says where it is kept.
    EXPECT_EQ(alerts.Messages(), (QStringList {Text("ProfileIDCollisionError"), Text("ReplaceKept")}));
    ASSERT_EQ(alerts.Explanations().size(), 2);
    EXPECT_EQ(alerts.Types().front(), CarbonAlert::kAlertCautionAlert);
    // The expected text is built from the inside out: kind and number with the file name make the
    // line for one profile, and that line goes into the collision text. For this test it names RGB
    // 3 and old.icc, the profile that would go, and not the new file.
    EXPECT_EQ(
        alerts.Explanations()[0],
        Text("ProfileIDCollisionNamed")
            .arg(Text("SummaryProfile").arg(KindName(kZanTypeRGB) + QStringLiteral(" 3"), QStringLiteral("old.icc"))));
    EXPECT_TRUE(alerts.Explanations()[1].contains(KeepFolder::DefaultParent()))
        << alerts.Explanations()[1].toStdString();
    const StoreSnapshot after = Snapshot(mSim->StoreDir());
    // Two files are one profile, so the new one took the place of the old and was not stored
    // beside it.
    EXPECT_EQ(after.size(), 2);
    EXPECT_EQ(after.value(kRgbDir + "3_Pro_icc"), ReadAll(path));
    ASSERT_TRUE(mWindow->GetProfileList());
    ASSERT_EQ(mWindow->GetProfileList()->GetCount(), 1);
    EXPECT_EQ(mWindow->GetProfileList()->GetProfile(0)->GetComments(), QStringLiteral("New"));
}

// Replacing depends on a kept copy of the old profile. When the folder for it cannot be made, the
// flow reports that and sends nothing, so the printer still holds the old bytes under number 3.
TEST_F(TesselWindowTest, AKeepFolderThatCannotTakeTheCopyIsNotAskedAboutButReported)
{
    Open();
    const QString old = mFiles.Rgb(QStringLiteral("old.icc"), "Old");
    Store(old, kZanTypeRGB, 3, QStringLiteral("Old"));
    ASSERT_TRUE(mWindow->Refresh());
    const QString path = mFiles.Rgb(QStringLiteral("new.icc"), "New");
    // The state folder is a file: no keep folder can be made in it.
    const QByteArray state = qgetenv("XDG_STATE_HOME");
    // A regular file stands where the state folder should be, so making a folder below it fails
    // whatever rights the test runs with. The variable belongs to the whole process and is put
    // back right after the flow, ahead of the checks.
    qputenv("XDG_STATE_HOME", mFiles.Rgb(QStringLiteral("state"), "Not a folder").toUtf8());

    AlertAnswers alerts({1});
    // There is one step. If the dialog comes back after the second alert, no step is left and it
    // is cancelled.
    DialogAnswers answers(*mWindow, {[](EditProfileWindow& dialog) {
        Press(dialog, 3);
        return true;
    }});
    EXPECT_TRUE(mWindow->DoAddProfile(path, false));
    qputenv("XDG_STATE_HOME", state);
    EXPECT_EQ(alerts.Messages(), (QStringList {Text("ProfileIDCollisionError"), Text("KeepUnwritableError")}));
    EXPECT_EQ(Snapshot(mSim->StoreDir()).value(kRgbDir + "3_Pro_icc"), ReadAll(old));
}

// Here the copy fails because the printer refuses to send the old profile, not because of the
// local disk. The user then decides: button 0 leaves the printer as it is and brings the dialog
// back, and button 1 replaces without a copy.
TEST_F(TesselWindowTest, APrinterThatCannotHandTheProfileBackIsAskedAboutOnceMore)
{
    const struct {
        const char* name;
        int16_t answer; // to "replace without keeping a copy?"
        bool replaced;
    } kCases[] = {{"cancelled", 0, false}, {"replaced anyway", 1, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Open({"--refuse-fsupload"});
        const QString old = mFiles.Rgb(QStringLiteral("old.icc"), "Old");
        Store(old, kZanTypeRGB, 3, QStringLiteral("Old"));
        ASSERT_TRUE(mWindow->Refresh());
        const QString path = mFiles.Rgb(QStringLiteral("new.icc"), "New");

        // The first answer is Replace on the collision alert, the second goes to the question
        // about doing without a copy. In the case "cancelled" the queue is {1, 0}, so the old
        // bytes must still be there at the end.
        AlertAnswers alerts({1, c.answer});
        std::vector<DialogAnswers::Step> steps {[](EditProfileWindow& dialog) {
            Press(dialog, 3);
            return true;
        }};
        // Only the refused replacement returns to the dialog, so only that case has a second step,
        // which cancels.
        if (!c.replaced)
            steps.push_back([](EditProfileWindow&) { return false; });
        DialogAnswers answers(*mWindow, steps);
        EXPECT_TRUE(mWindow->DoAddProfile(path, false));
        // Stops the test here when fewer than two alerts came, since the next lines index the
        // second entry.
        ASSERT_GE(alerts.Messages().size(), 2);
        EXPECT_EQ(alerts.Messages()[1], Text("KeepQuestion"));
        EXPECT_EQ(alerts.Explanations()[1], Text("KeepQuestionDesc"));
        EXPECT_EQ(alerts.Messages().size(), 2) << "no note of a keep folder";
        EXPECT_EQ(Snapshot(mSim->StoreDir()).value(kRgbDir + "3_Pro_icc"), ReadAll(c.replaced ? path : old));
    }
}

// A failed upload must not cost the user their typing. The dialog returns with the same comment
// and number, so they can try again or give up.
TEST_F(TesselWindowTest, PrinterGoneOrSilentBringsTheDialogBack)
{
    const struct {
        const char* name;
        QString address;
        QStringList laterOptions; // the printer as the upload finds it; empty: none at all
        const char* alert;
    } kCases[] = {
        // Fixed addresses: the later printer takes the first one's place.
        {"switched off", QStringLiteral("127.0.5.1"), {}, "PrinterUnavailable"},
        {"silent", QStringLiteral("127.0.5.2"), {"--silent"}, "PrinterUnavailable"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The window first talks to a working printer, so it has a list and knows the printer. The
        // trouble starts later, between that answer and the upload.
        Open({}, c.address);
        ASSERT_TRUE(mWindow->Refresh());
        const QString path = mFiles.Rgb(QStringLiteral("new.icc"), "New");
        // The first simulator has to be gone before another can listen on the same address.
        mSim.reset();
        SimulatorProcess later(c.address, c.laterOptions);
        // With no options, the second simulator object is made but not started, so nothing listens
        // on the address. That is the "switched off" case.
        if (!c.laterOptions.isEmpty()) {
            ASSERT_EQ(later.Start(), QString());
        }
        FakeTickClock clock;
        ClockAdvancingSink sink(clock);

        AlertAnswers alerts;
        // The first run types a comment and presses 7, where 1 would have been proposed on an
        // empty printer. If the second run finds both again, they were carried over and not worked
        // out anew.
        DialogAnswers answers(*mWindow,
                              {[](EditProfileWindow& dialog) {
                                   dialog.SetComments(QStringLiteral("Typed by hand"));
                                   Press(dialog, 7);
                                   return true;
                               },
                               [](EditProfileWindow& dialog) {
                                   EXPECT_EQ(Comment(dialog), QStringLiteral("Typed by hand"));
                                   EXPECT_EQ(dialog.GetProfileID(), 7);
                                   return false; // Cancel ends the flow
                               }});
        EXPECT_TRUE(mWindow->DoAddProfile(path, false));
        EXPECT_EQ(answers.Runs(), 2);
        EXPECT_EQ(alerts.Messages(), QStringList {Text(c.alert)});
        // Each failure has to close what it opened. A count left above zero would mean a
        // connection still held to a printer that does not answer.
        EXPECT_EQ(mConnection->GetOpenCount(), 0);
        if (!c.laterOptions.isEmpty()) {
            EXPECT_EQ(Snapshot(later.StoreDir()), StoreSnapshot());
        }
        // Open() replaces the connection before it replaces the window. Ending the window here
        // lets it close while its connection still exists.
        mWindow.reset();
    }
}

// The printer's range of profile versions must reach the file chooser. "0210-0300" on the
// simulator's command line arrives as 0x02100000 and 0x03000000, the form in which an ICC header
// holds its version.
TEST_F(TesselWindowTest, MenuAddAsksForAFileThePrinterTakes)
{
    Open({"--icc-versions", "0210-0300"});
    ASSERT_TRUE(mWindow->Refresh());
    const QString path = mFiles.Rgb(QStringLiteral("a.icc"), "A");
    // The chooser captures this string by reference. Emptying it later turns the same chooser into
    // one that the user cancelled.
    QString offered = path;
    std::pair<uint32_t, uint32_t> versions;
    mWindow->SetFileChooser([&](QWidget* parent, uint32_t versionMin, uint32_t versionMax) {
        EXPECT_EQ(parent, mWindow->GetWindowRef());
        versions = {versionMin, versionMax};
        return offered;
    });
    AlertAnswers alerts;
    DialogAnswers answers(*mWindow, {[](EditProfileWindow& dialog) {
        // Fails as well when the control is missing, so a renamed control cannot pass for a hidden
        // one.
        QWidget* change = dialog.FindControl({FourCharCode("chgp"), 0});
        EXPECT_TRUE(change && change->isHidden()) << "a file the user chose: no printer change";
        return false;
    }});
    EXPECT_TRUE(mWindow->DoAddProfile());
    EXPECT_EQ(versions, std::make_pair(0x02100000u, 0x03000000u));
    EXPECT_EQ(answers.Runs(), 1);
    offered.clear(); // the user cancelled the chooser
    // A cancelled chooser is not an error: the command still counts as handled, no dialog runs and
    // no alert appears. The count of runs therefore stays at 1.
    EXPECT_TRUE(mWindow->DoAddProfile());
    EXPECT_EQ(answers.Runs(), 1);
    EXPECT_TRUE(alerts.Messages().isEmpty());
}

// The printer can fail to take a file in two ways: it refuses the data outright, or it stores less
// than it was sent. Both end in the same alert and an empty store. An info file left behind would
// describe a profile that is not there.
TEST_F(TesselWindowTest, DroppedUploadIsReportedAndLeavesNoInfoFile)
{
    const struct {
        const char* name;
        QStringList simOptions;
    } kCases[] = {
        {"refused for its size", {"--free-bytes", "100"}},
        {"taken but stored only in part", {"--short-profiles", "100"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Open(c.simOptions);
        ASSERT_TRUE(mWindow->Refresh());
        AlertAnswers alerts;
        DialogAnswers answers(*mWindow, {[](EditProfileWindow&) { return true; }});
        EXPECT_TRUE(mWindow->DoAddProfile(mFiles.Rgb(QStringLiteral("big.icc"), "Big"), false));
        EXPECT_EQ(alerts.Messages(), QStringList {Text("UploadFailedError")});
        EXPECT_EQ(Snapshot(mSim->StoreDir()), StoreSnapshot()) << "the partial file is removed, no info file";
        EXPECT_EQ(Rows(), 0);
    }
}

// With the progress window installed, does action once a transfer shows its
// amount (with step, when given, in the text).
class DuringTransfer {
public:
    // A running transfer blocks the test just as the dialog does, so a timer again does the work
    // from inside. It polls the text of the progress window until an amount in MB appears, along
    // with the wanted step. An empty step matches any text, so the action then comes at the first
    // amount shown.
    DuringTransfer(QString step, std::function<void()> action) : mStep(std::move(step)), mAction(std::move(action))
    {
        InstallProgressWindow();
        mTimer.setInterval(1);
        QObject::connect(&mTimer, &QTimer::timeout, [this] {
            const QString shown = GetProgressDialog()->GetDescription();
            if (!shown.contains(QStringLiteral(" MB")) || !shown.contains(mStep))
                return;
            // Stopped before the action so that it runs once, even if the action lets more events
            // through. Done() reads this same timer, so it turns true when the action begins.
            mTimer.stop();
            mAction();
        });
        mTimer.start();
    }
    ~DuringTransfer() { RemoveProgressWindow(); }
    bool Done() const { return !mTimer.isActive(); }

    // Takes the first push button found in the progress window, so a button added to that window
    // ahead of Cancel would be pressed instead.
    static void PressCancel() { GetProgressDialog()->GetWindowRef()->findChild<QPushButton*>()->click(); }

private:
    QString mStep;
    std::function<void()> mAction;
    QTimer mTimer;
};

// Large in a private tag: a long text tag would slow the edit dialog.
QString BigProfile(ProfileFiles& files)
{
    // The private tag holds 4 << 20 bytes, that is 4 MiB. Together with the simulator's slow mode
    // it keeps the transfer going long enough for DuringTransfer to see an amount and act in the
    // middle of it.
    return files.Write(QStringLiteral("big.icc"),
                       IccBuilder()
                           .DeviceClass("mntr")
                           .ColorSpace("RGB ")
                           .Tag("desc", DescElement("Big"))
                           .Tag("cprt", TextElement("Free"))
                           .Tag("zzzz", QByteArray(4 << 20, 'a'))
                           .Build());
}

// After a cancel, the part already sent should be removed from the printer. When that fails, a
// plain "Cancelled" would hide that something was left there, so the alert has to report the
// failed upload and the file left behind.
TEST_F(TesselWindowTest, ACancelledUploadWhosePartCannotBeRemovedSaysSo)
{
    Open({QStringLiteral("--slow-data"), QStringLiteral("50")});
    ASSERT_TRUE(mWindow->Refresh());
    AlertAnswers alerts;
    DialogAnswers answers(*mWindow, {[](EditProfileWindow&) { return true; }});
    // The printer goes away with the cancel: the clean-up cannot reach it.
    DuringTransfer cancel({}, [this] {
        DuringTransfer::PressCancel();
        mSim->Stop();
    });
    mWindow->DoAddProfile(BigProfile(mFiles), false);
    // Without this check the test could pass although the transfer ended before the cancel came.
    EXPECT_TRUE(cancel.Done());
    EXPECT_EQ(alerts.Messages(), QStringList {Text("UploadFailedError")}) << "not \"Cancelled\"";
    ASSERT_FALSE(alerts.Explanations().isEmpty());
    EXPECT_TRUE(alerts.Explanations().last().contains(Text("UploadFileLeftDesc")))
        << alerts.Explanations().last().toStdString();
}

// A quit stops all cancellable work for good, so it is tried in a process of
// its own; it ends 0 when the quit came and the program was done within the
// time given.
TEST_F(TesselWindowTest, AQuitsCleanUpWaitsBrieflyForAPrinterFallenSilentAndSaysWhatWasLeft)
{
    // In this style GoogleTest starts the test program again and runs this one test in the new
    // process, up to the death statement. That avoids a bare fork of a process that already has an
    // application and its threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto quitDuringAnUpload = [this] {
        std::unique_ptr<SimulatorProcess> silent;
        // The printers go first, or they would hold the pipe the parent
        // reads; the rest goes with the process, not with static destructors
        // while the application and its windows still live.
        const auto end = [&](int code) {
            // Ends the child by hand. Its exit code tells where it stopped: 0 is success, 3 means
            // the quit did not come or took 5 seconds or more, 4 that the first Refresh() failed,
            // and 5 that the silent printer did not start. The flush is needed because _exit does
            // not write out what stdio still holds, and the parent matches that output.
            silent.reset();
            mSim.reset();
            std::fflush(nullptr);
            ::_exit(code);
        };
        Open({QStringLiteral("--slow-data"), QStringLiteral("50")});
        if (!mWindow->Refresh())
            end(4);
        DialogAnswers answers(*mWindow, {[](EditProfileWindow&) { return true; }});
        const QString address = mSim->Address();
        // Started at the moment of the quit, so the time of the slow upload before it does not
        // count. It has no valid reading until then, and the final check therefore asks
        // quit.Done() before it reads the time.
        QElapsedTimer quitting;
        // The printer falls silent on its address; then the quit comes.
        DuringTransfer quit({}, [&] {
            // The silent simulator takes the address just freed, so the clean-up does reach a
            // listener, but one that does not reply. That is a harder case than a refused
            // connection, which fails at once.
            mSim->Stop();
            silent = std::make_unique<SimulatorProcess>(address, QStringList {QStringLiteral("--silent")});
            if (!silent->Start().isEmpty())
                end(5);
            quitting.start();
            mWindow->CancelWork();
        });
        mWindow->DoAddProfile(BigProfile(mFiles), false);
        // Each wait of the clean-up has a second, not the 20 s time-out.
        end(quit.Done() && quitting.elapsed() < 5000 ? 0 : 3);
    };
    // Two things must hold: the child ends with 0, and its error output names the file left on the
    // printer. With the windows going away there is no alert to say so.
    EXPECT_EXIT(quitDuringAnUpload(), ::testing::ExitedWithCode(0), "tessel: big\\.icc: ");
}

// Files that cannot be added are turned away before the dialog, each with its own alert. A file
// that can be added reaches the dialog, and Cancel there ends the flow with nothing sent and no
// further alert.
TEST_F(TesselWindowTest, CancelledDialogSendsNothing)
{
    Open();
    ASSERT_TRUE(mWindow->Refresh());
    AlertAnswers alerts;
    DialogAnswers answers(*mWindow, {[](EditProfileWindow&) { return false; }});
    // Unreadable and refused files never reach the dialog.
    EXPECT_TRUE(mWindow->DoAddProfile(mFiles.Gray(QStringLiteral("gray.icc")), false));
    // Version 5 lies outside what this printer takes, although the file is otherwise built like
    // the RGB profile accepted below.
    EXPECT_TRUE(mWindow->DoAddProfile(mFiles.Rgb(QStringLiteral("v5.icc"), "V5", 0x05000000), false));
    EXPECT_EQ(alerts.Messages(), (QStringList {Text("ProfileError"), Text("ProfileError")}));
    EXPECT_EQ(answers.Runs(), 0);

    EXPECT_TRUE(mWindow->DoAddProfile(mFiles.Rgb(QStringLiteral("a.icc"), "A"), false));
    EXPECT_EQ(answers.Runs(), 1);
    EXPECT_EQ(alerts.Messages().size(), 2);
    EXPECT_EQ(Snapshot(mSim->StoreDir()), StoreSnapshot());
    EXPECT_EQ(mWindow->GetEditDialog(), nullptr);
}

// Both profiles have number 4 but differ in kind, so a deletion that went by number alone could
// take the wrong one. Each profile is two files in the store, hence the counts of 4 before and 2
// after.
TEST_F(TesselWindowTest, DeleteAsksThenDeletesTheSelectedProfile)
{
    Open();
    Store(mFiles.Rgb(QStringLiteral("a.icc"), "A"), kZanTypeRGB, 4, QStringLiteral("A"));
    Store(mFiles.CmykOutput(QStringLiteral("b.icc"), "B"), kZanTypeCMYKSim, 4, QStringLiteral("B"));
    ASSERT_TRUE(mWindow->Refresh());
    ProfileBrowser& browser = mWindow->GetProfileBrowser();
    ASSERT_EQ(Rows(), 2);
    EXPECT_FALSE(DeleteEnabled());
    // Holding the list keeps the record that cmyk points to alive, whatever the window does with
    // its own reference.
    const std::shared_ptr<ProfileList> list = mWindow->GetProfileList();
    // The order of the records is not taken for granted: with two of them, if the first is not the
    // CMYK one, the second is.
    const ColorProfile* cmyk =
        list->GetProfile(0)->GetZanType() == kZanTypeCMYKSim ? list->GetProfile(0) : list->GetProfile(1);
    ASSERT_EQ(browser.SetSelectedItem(ProfileBrowserStorage::ItemOf(cmyk)), kNoErr);
    EXPECT_TRUE(DeleteEnabled()) << "'BRSL' enables Delete";
    EXPECT_EQ(browser.GetCurrentProfileType(), kZanTypeCMYKSim);
    EXPECT_EQ(browser.GetCurrentProfileID(), 4u);

    // The question names the profile and the button what it does.
    const QString question = Text("DeleteQuestion").arg(KindName(kZanTypeCMYKSim)).arg(4).arg(QStringLiteral("b.icc"));
    {
        // Button 2 is Cancel. The scope ends before the next AlertAnswers is made, because the
        // destructor clears the responder and would otherwise silence the newer one.
        AlertAnswers cancel({2});
        mWindow->DoDeleteProfile();
        EXPECT_EQ(cancel.Messages(), QStringList {question});
        EXPECT_EQ(cancel.DefaultButtons(), QStringList {Text("DeleteButton")});
        EXPECT_EQ(Snapshot(mSim->StoreDir()).size(), 4);
    }
    AlertAnswers ok({1});
    SendCommandToWindow(mWindow.get(), FourCharCode("delp"));
    EXPECT_EQ(ok.Messages(), QStringList {question});
    const StoreSnapshot after = Snapshot(mSim->StoreDir());
    EXPECT_EQ(after.size(), 2);
    EXPECT_TRUE(after.contains(kRgbDir + "4_Pro_icc"));
    EXPECT_EQ(Rows(), 1);
    EXPECT_FALSE(DeleteEnabled());
    // Number 0 stands for no selection here; the list read after the deletion starts without one.
    EXPECT_EQ(browser.GetCurrentProfileID(), 0u);

    // A menu item carrying 'delp' with nothing selected asks nothing.
    AlertAnswers none;
    SendCommandToWindow(mWindow.get(), FourCharCode("delp"));
    EXPECT_TRUE(none.Messages().isEmpty());
    EXPECT_EQ(Snapshot(mSim->StoreDir()).size(), 2);
}

// The printer accepts the deletion but its catalogue still lists the profile. The flow must go by
// what the printer lists afterwards and not by having sent the command.
TEST_F(TesselWindowTest, DeletionThePrinterDidNotCarryOutIsReported)
{
    // A printer whose catalogue always lists the same profile.
    Open({"--raw-catalogue", "[RGB1]\\r\\nFileName=stuck.icc\\r\\nComment=Stuck"});
    ASSERT_TRUE(mWindow->Refresh());
    ASSERT_EQ(Rows(), 1);
    ASSERT_EQ(mWindow->GetProfileBrowser().SetSelectedItem(
                  ProfileBrowserStorage::ItemOf(mWindow->GetProfileList()->GetProfile(0))),
              kNoErr);
    // The 1 confirms the question. The failure alert that follows finds the queue empty and gets 1
    // too.
    AlertAnswers alerts({1});
    mWindow->DoDeleteProfile();
    EXPECT_EQ(alerts.Messages(),
              (QStringList {Text("DeleteQuestion").arg(KindName(kZanTypeRGB)).arg(1).arg(QStringLiteral("stuck.icc")),
                            Text("DeleteFailedError")}));
    EXPECT_EQ(Rows(), 1) << "the list shows what the printer still holds";
}

// A list that can no longer be confirmed is cleared, not left on show. The rows, the selection and
// the free space all go, and the empty list says that it could not be read.
TEST_F(TesselWindowTest, RefreshButtonOnAPrinterThatNoLongerAnswers)
{
    Open();
    Store(mFiles.Rgb(QStringLiteral("a.icc"), "A"), kZanTypeRGB, 1, QStringLiteral("A"));
    ASSERT_TRUE(mWindow->Refresh());
    ASSERT_EQ(mWindow->GetProfileBrowser().SetSelectedItem(
                  ProfileBrowserStorage::ItemOf(mWindow->GetProfileList()->GetProfile(0))),
              kNoErr);
    EXPECT_TRUE(DeleteEnabled());
    auto* space = qobject_cast<QLabel*>(mWindow->FindControl({FourCharCode("aval"), 0}));
    ASSERT_TRUE(space);
    // The text must be there first, or finding it empty at the end would prove nothing.
    EXPECT_FALSE(space->text().isEmpty());
    mSim->Stop();

    AlertAnswers alerts;
    auto* refresh = qobject_cast<QAbstractButton*>(mWindow->FindControl({FourCharCode("refp"), 0}));
    ASSERT_TRUE(refresh);
    refresh->click();
    EXPECT_EQ(alerts.Messages(), QStringList {Text("PrinterUnavailable")});
    EXPECT_EQ(Rows(), 0);
    EXPECT_FALSE(DeleteEnabled());
    EXPECT_EQ(mWindow->GetProfileBrowser().GetEmptyText(), Text("EmptyListNotRead"));
    EXPECT_EQ(space->text(), QString()) << "nothing is known of a silent printer's free space";
}

TEST_F(TesselWindowTest, FreeSpaceText)
{
    const Bundle& bundle = Bundle::Main();
    // Builds the expected text by replacing four characters, from the first '%' on, with the
    // number. This works as long as each of these strings has a placeholder exactly four
    // characters long.
    auto formatted = [&bundle](const char* key, const char* number) {
        QString text = bundle.CopyLocalizedString(QString::fromLatin1(key));
        return text.replace(text.indexOf(QLatin1Char('%')), 4, QString::fromLatin1(number));
    };
    // The values sit on the borders between units. 1048575 bytes is one short of a megabyte and
    // stays in KB, where 1023.999 rounds to 1024.00. There is no unit above GB, so 5 << 40 bytes
    // comes out as 5120.00.
    const struct {
        uint64_t bytes;
        QString shown;
    } kCases[] = {
        {0, formatted("SpaceBytesFormat", "0")},
        {1023, formatted("SpaceBytesFormat", "1023")},
        {1024, formatted("SpaceKBFormat", "1.00")},
        {1048575, formatted("SpaceKBFormat", "1024.00")},
        {1048576, formatted("SpaceMBFormat", "1.00")},
        {1073741824, formatted("SpaceGBFormat", "1.00")},
        {5ull << 40, formatted("SpaceGBFormat", "5120.00")},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(TesselWindow::FormatAvailableSpace(c.bytes, bundle), c.shown);
    }
}

// A listing of the window's own: kinds, numbers and names to filter and sort.
std::shared_ptr<ProfileList> Listing()
{
    // Chosen so that wrong sorting shows. As text, 10 would come before 2 and 9, and "ABD" before
    // "abc" if case counted. The record without a kind must not get a row.
    const struct {
        ZanType kind;
        uint32_t id;
        const char* name;
    } kRecords[] = {
        {kZanTypeRGB, 12, "abc"},   {kZanTypePrinter, 2, "ABD"},  {kZanTypeCMYKLink, 11, "link"},
        {kZanTypePrinter, 9, "p9"}, {kZanTypePrinter, 10, "p10"}, {kZanTypeNone, 5, "none"},
    };
    auto list = std::make_shared<ProfileList>();
    for (const auto& r : kRecords) {
        auto record = std::make_unique<ColorProfile>();
        record->SetZanType(r.kind);
        record->SetProfileID(r.id);
        record->SetFileName(QString::fromLatin1(r.name));
        list->AddProfile(std::move(record));
    }
    return list;
}

// The file names in the order the view shows them.
QStringList Shown(TesselWindow& window)
{
    // Reads the view's own model row by row, so the result reflects both the filter and the sort
    // order and not the order of the list.
    QStringList names;
    QTreeView* view = window.GetProfileBrowser().GetView();
    const int nameColumn = 2;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        names << view->model()->index(row, nameColumn).data().toString();
    return names;
}

TEST_F(TesselWindowTest, FiltersAndSorting)
{
    auto window = NewWindow();
    // This window has no connection. The list is put in directly and the browser told to read it,
    // so the test needs no printer.
    window->SetProfileList(Listing());
    window->GetProfileBrowser().Refresh();
    QTreeView* view = window->GetProfileBrowser().GetView();
    // Column 1 holds the numbers. They are 2, 9, 10, 11 and 12 in order, which gives ABD, p9, p10,
    // link, abc.
    view->sortByColumn(1, Qt::AscendingOrder);
    EXPECT_EQ(Shown(*window), (QStringList {"ABD", "p9", "p10", "link", "abc"}))
        << "numbers sort as numbers; no kind, no row";
    view->sortByColumn(2, Qt::AscendingOrder);
    EXPECT_EQ(Shown(*window), (QStringList {"abc", "ABD", "link", "p10", "p9"})) << "names regardless of case";

    const struct {
        const char* name;
        bool rgb, printer, cmykSim, cmykLink;
        QStringList shown;
    } kFilters[] = {
        {"printer only", false, true, false, false, {"ABD", "p10", "p9"}},
        {"rgb and link", true, false, false, true, {"abc", "link"}},
        {"none", false, false, false, false, {}},
    };
    for (const auto& f : kFilters) {
        // The boxes are numbered 0 to 3 as RGB, printer, CMYK simulation and CMYK link, in the
        // order of the array below. Their state carries over from one case to the next, so just
        // the ones that differ are clicked.
        SCOPED_TRACE(f.name);
        // As a person clicks them: the box toggles, then the window filters.
        const bool wanted[] = {f.rgb, f.printer, f.cmykSim, f.cmykLink};
        for (int box = 0; box < 4; ++box) {
            auto* check = qobject_cast<QAbstractButton*>(window->FindControl({FourCharCode("ProC"), box}));
            ASSERT_TRUE(check);
            if (check->isChecked() != wanted[box])
                check->click();
        }
        EXPECT_EQ(Shown(*window), f.shown);
    }
    // The last case hides every kind. The list still holds profiles, so the empty text has to
    // speak of the filter and not of an empty printer.
    EXPECT_EQ(window->GetProfileBrowser().GetEmptyText(), Text("EmptyListFiltered"));
}

// The first window is changed and destroyed in its own scope, and the second must start with what
// the first one left. The numbers 77, 201 and 700 by 500 are there to differ from the defaults, so
// a window that restored nothing would fail.
TEST_F(TesselWindowTest, WidthsAndFiltersSurviveARestart)
{
    const uint32_t kType = FourCharCode("type"), kID = FourCharCode("prID"), kName = FourCharCode("name");
    {
        auto window = NewWindow();
        ProfileBrowser& browser = window->GetProfileBrowser();
        // The kind column may start wider than its constant, while the other two must match theirs
        // exactly.
        EXPECT_GE(browser.GetColumnWidth(kType), ProfileBrowser::kTypeWidth);
        EXPECT_EQ(browser.GetColumnWidth(kID), ProfileBrowser::kIDWidth);
        EXPECT_EQ(browser.GetColumnWidth(kName), ProfileBrowser::kNameWidth);
        for (int box = 0; box < 4; ++box) {
            auto* check = qobject_cast<QAbstractButton*>(window->FindControl({FourCharCode("ProC"), box}));
            ASSERT_TRUE(check);
            EXPECT_TRUE(check->isChecked()) << "every kind is shown on a first run";
        }
        browser.SetColumnWidth(kID, 77);
        browser.SetColumnWidth(kName, 201);
        window->SetFilters(true, false, true, false);
        // The size too, not only the place: saved widths need the room they had.
        window->GetWindowRef()->resize(700, 500);
    }
    auto window = NewWindow();
    EXPECT_EQ(window->GetWindowRef()->size(), QSize(700, 500));
    EXPECT_EQ(window->GetProfileBrowser().GetColumnWidth(kID), 77);
    EXPECT_EQ(window->GetProfileBrowser().GetColumnWidth(kName), 201);
    const bool expected[] = {true, false, true, false};
    for (int box = 0; box < 4; ++box) {
        auto* check = qobject_cast<QAbstractButton*>(window->FindControl({FourCharCode("ProC"), box}));
        ASSERT_TRUE(check);
        EXPECT_EQ(check->isChecked(), expected[box]) << box;
    }
}

// Number 2 is stored before number 1, so the final check can tell a sorted list from one left in
// the order of storing.
TEST_F(TesselWindowTest, TabVisitsEveryControlAndAFirstColumnClickSortsAscending)
{
    Open();
    Store(mFiles.Rgb(QStringLiteral("two.icc"), "Two"), kZanTypeRGB, 2, QStringLiteral("b"));
    Store(mFiles.Rgb(QStringLiteral("one.icc"), "One"), kZanTypeRGB, 1, QStringLiteral("a"));
    ASSERT_TRUE(mWindow->Refresh());
    mWindow->Show();
    QWidget* window = mWindow->GetWindowRef();
    // Keyboard focus exists only in an active window; before this returns, focusWidget() could
    // still be null.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    // From the list, where the window opens, round to it again; the
    // disabled Delete is skipped.
    QStringList visited;
    // Nine controls take the focus, so the tenth step must be back at the list. Each name is noted
    // before Tab is sent, which puts the starting control in as the first entry.
    for (int step = 0; step < 10; ++step) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        visited << focus->objectName();
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    EXPECT_EQ(visited,
              QStringList({"profiles", "help", "refresh", "addProfile", "changePrinter", "showRGB", "showPrinter",
                           "showCMYKSim", "showCMYKLink", "profiles"}));

    QTreeView* view = mWindow->GetProfileBrowser().GetView();
    QHeaderView* header = view->header();
    const int numberColumn = 1;
    // Clicks 5 pixels in from the left edge of the number column's header, at half its height. The
    // position is that of the viewport, which is where the header receives its mouse events.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(numberColumn) + 5, header->height() / 2));
    EXPECT_EQ(header->sortIndicatorSection(), numberColumn);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(view->model()->index(0, numberColumn).data().toString(), QStringLiteral("1"));
}

// The window must not depend on lists or connections that others may replace. First the connection
// reads a new list and goes away, and the rows must still be readable. Then the printer is changed
// while the edit dialog is open.
TEST_F(TesselWindowTest, ListsStayValidAcrossListingsAndPrinterChanges)
{
    Open();
    Store(mFiles.Rgb(QStringLiteral("first.icc"), "First"), kZanTypeRGB, 1, QStringLiteral("First"));
    ASSERT_TRUE(mWindow->Refresh());
    QTreeView* view = mWindow->GetProfileBrowser().GetView();

    // A new listing behind the window's back, then the connection goes.
    mConnection->Refresh();
    ASSERT_TRUE(mConnection->GetProfileList());
    mConnection.reset();
    EXPECT_EQ(view->model()->index(0, 2).data().toString(), QStringLiteral("first.icc"));

    // A printer chosen from inside the add flow: the upload goes there, and
    // the dialog marks that printer's numbers.
    SimulatorProcess other;
    ASSERT_EQ(other.Start(), QString());
    mConnection = std::make_unique<PrinterConnectionTCP>(PrinterConnectInfo {mSim->Address().toUtf8()});
    mWindow->SetConnection(mConnection.get());
    ASSERT_TRUE(mWindow->Refresh());
    std::unique_ptr<PrinterConnectionTCP> chosen;
    AlertAnswers alerts;
    // Stands in for the application changing the printer: the new connection is set and read
    // first, and the old one is destroyed last. Number 1 is in use on the first printer but free
    // on the second, so the open dialog has to drop its mark and propose 1.
    DialogAnswers answers(*mWindow, {[&](EditProfileWindow& dialog) {
        EXPECT_TRUE(dialog.IsNumberUsed(1));
        EXPECT_EQ(mWindow->GetChooserParent(), dialog.GetWindowRef());
        chosen = std::make_unique<PrinterConnectionTCP>(PrinterConnectInfo {other.Address().toUtf8()});
        mWindow->SetConnection(chosen.get());
        EXPECT_TRUE(mWindow->Refresh());
        mConnection.reset(); // the application destroys the old connection
        EXPECT_FALSE(dialog.IsNumberUsed(1)) << "the new printer stores nothing";
        EXPECT_EQ(dialog.GetProfileID(), 1);
        return true;
    }});
    const QString path = mFiles.Rgb(QStringLiteral("second.icc"), "Second");
    EXPECT_TRUE(mWindow->DoAddProfile(path, true));
    EXPECT_TRUE(alerts.Messages().isEmpty()) << alerts.Messages().join('|').toStdString();
    EXPECT_EQ(Snapshot(other.StoreDir()).value(kRgbDir + "1_Pro_icc"), ReadAll(path));
    EXPECT_EQ(Snapshot(mSim->StoreDir()).size(), 2) << "the first printer is left as it was";
    EXPECT_EQ(view->model()->rowCount(), 1);
    // The connection in chosen is a local and goes at the end of this test, before TearDown() ends
    // the window. The window therefore has to let go of it here. With no printer, Refresh()
    // succeeds and the list says that none is chosen.
    mWindow->SetConnection(nullptr);
    EXPECT_TRUE(mWindow->Refresh());
    EXPECT_EQ(mWindow->GetProfileBrowser().GetEmptyText(), Text("EmptyListNoPrinter"));
}

// The window takes local files only. The drop is sent even where the drag was refused, so the
// second case also shows that a web address does not get through to the handler.
TEST_F(TesselWindowTest, DroppedFilesGoToTheHandler)
{
    auto window = NewWindow();
    QStringList received;
    window->SetFilesDroppedHandler([&received](const QStringList& paths) { received = paths; });
    QWidget* widget = window->GetWindowRef();
    ASSERT_TRUE(widget->acceptDrops());
    const struct {
        const char* name;
        QList<QUrl> urls;
        bool accepted;
    } kCases[] = {
        {"a local profile", {QUrl::fromLocalFile(QStringLiteral("/tmp/a.icc"))}, true},
        {"a web address only", {QUrl(QStringLiteral("https://example.invalid/a.icc"))}, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before delivered; otherwise the refused drop would seem to have
        // handed over the earlier path.
        received.clear();
        QMimeData data;
        data.setUrls(c.urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &enter);
        EXPECT_EQ(enter.isAccepted(), c.accepted);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &drop);
        // sendEvent() delivers the drop at once, but the handler may be called later from the
        // event loop, so the events still waiting are run before the check.
        ProcessPendingEvents();
        EXPECT_EQ(received, c.accepted ? QStringList {QStringLiteral("/tmp/a.icc")} : QStringList());
    }
}

// Five files are dropped: one, broken, two, gone, three. The two that cannot be read get an alert
// each, the other three get the dialog, and the numbers 1, 2 and 3 show that each upload is known
// before the next file is taken up.
TEST_F(TesselWindowTest, DroppedFilesEachRunTheAddFlowWithTheNextNumber)
{
    Open();
    ASSERT_TRUE(mWindow->Refresh());
    const QStringList paths = {
        mFiles.Rgb(QStringLiteral("one.icc"), "One"), mFiles.Write(QStringLiteral("broken.icc"), "no profile"),
        mFiles.Rgb(QStringLiteral("two.icc"), "Two"), mFiles.Rgb(QStringLiteral("three.icc"), "Three")};
    AlertAnswers alerts;
    std::vector<int32_t> proposed;
    // One answer for all runs: note the proposed number and press OK. The numbers noted are what
    // shows the order.
    auto accept = [&proposed](EditProfileWindow& dialog) {
        proposed.push_back(dialog.GetProfileID());
        return true;
    };
    // Three runs for the drop, two for "Add Profiles…".
    DialogAnswers answers(*mWindow, {accept, accept, accept, accept, accept});
    // A file gone before the flow reached it is named, and not called a
    // broken profile.
    const QString gone = QFileInfo(paths[0]).dir().filePath(QStringLiteral("gone.icc"));
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    // The missing file goes in at index 3, between two and three. A file thus follows each
    // failure, and the test can show that the drop carries on after both.
    urls.insert(3, QUrl::fromLocalFile(gone));
    data.setUrls(urls);
    QWidget* widget = mWindow->GetWindowRef();
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &drop);
    // The add flows run in here, one after another, with their dialogs answered by the timer.
    ProcessPendingEvents();

    EXPECT_EQ(answers.Runs(), 3) << "the broken file gets no dialog";
    EXPECT_EQ(proposed, (std::vector<int32_t> {1, 2, 3}));
    EXPECT_EQ(alerts.Messages(), (QStringList {Text("ProfileError"), Text("FileUnreadableError")}))
        << "their alerts, and the rest go on";
    EXPECT_EQ(alerts.Explanations(),
              (QStringList {Text("AlertAboutFile").arg(QStringLiteral("broken.icc"), Text("ProfileErrorDesc")),
                            Text("AlertAboutFile").arg(QStringLiteral("gone.icc"), Text("FileMissingDesc"))}));
    const StoreSnapshot stored = Snapshot(mSim->StoreDir());
    EXPECT_EQ(stored.value(kRgbDir + "1_Pro_icc"), ReadAll(paths[0]));
    EXPECT_EQ(stored.value(kRgbDir + "2_Pro_icc"), ReadAll(paths[2]));
    EXPECT_EQ(stored.value(kRgbDir + "3_Pro_icc"), ReadAll(paths[3]));
    EXPECT_EQ(Rows(), 3);

    // "Add Profiles…": the chooser's files in turn, after the ones stored.
    int chooserRuns = 0;
    mWindow->SetFilesChooser([&](QWidget*, uint32_t, uint32_t) {
        ++chooserRuns;
        return QStringList {paths[3], paths[0]};
    });
    proposed.clear();
    // These files are on the printer already, under 1 and 3. Adding them again is allowed and uses
    // the next free numbers, 4 and 5. The count of runs goes on from the drop, so it reaches 5.
    EXPECT_TRUE(mWindow->HandleCommand(FourCharCode("adpm")));
    EXPECT_EQ(chooserRuns, 1);
    EXPECT_EQ(answers.Runs(), 5);
    EXPECT_EQ(proposed, (std::vector<int32_t> {4, 5}));
    EXPECT_EQ(Rows(), 5);
}

// Changing a comment rewrites the info file alone. The profile itself is large by comparison and
// stays untouched on the printer, which the byte comparison confirms.
TEST_F(TesselWindowTest, DoubleClickEditsTheCommentInPlace)
{
    Open();
    const QString path = mFiles.Rgb(QStringLiteral("proof.icc"), "Proof");
    Store(path, kZanTypeRGB, 3, QStringLiteral("Old words"));
    ASSERT_TRUE(mWindow->Refresh());
    const StoreSnapshot before = Snapshot(mSim->StoreDir());
    ProfileBrowser& browser = mWindow->GetProfileBrowser();
    QAction item;
    ASSERT_TRUE(mWindow->UpdateCommandStatus(FourCharCode("edcm"), item));
    EXPECT_FALSE(item.isEnabled()) << "nothing selected";
    ASSERT_EQ(browser.SetSelectedItem(ProfileBrowserStorage::ItemOf(mWindow->GetProfileList()->GetProfile(0))), kNoErr);
    ASSERT_TRUE(mWindow->UpdateCommandStatus(FourCharCode("edcm"), item));
    EXPECT_TRUE(item.isEnabled());

    // Answers the comment dialog once: what it showed, then the new text.
    QString shown;
    QTimer timer;
    timer.setInterval(1);
    // Plays the person at the comment dialog, which like the edit dialog blocks until it is ended.
    // The tick does nothing while the dialog is absent or not yet running.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        EditCommentWindow* dialog = mWindow->GetCommentDialog();
        if (!dialog || !dialog->IsRunning())
            return;
        shown = dialog->GetComment();
        // The line break is there on purpose: as in the add flow it must not reach the info file,
        // and a space takes its place.
        dialog->SetComment(QStringLiteral("New words\nfor proofs"));
        SendCommandToWindow(dialog, kHICommandOK);
    });
    timer.start();
    AlertAnswers alerts;
    auto* view = qobject_cast<QAbstractItemView*>(browser.GetControlRef());
    ASSERT_TRUE(view);
    // Sends the view's signal in place of two real clicks. The current index is the row selected
    // above through the browser.
    emit view->doubleClicked(view->currentIndex());
    ProcessPendingEvents();
    timer.stop();

    EXPECT_EQ(shown, QStringLiteral("Old words"));
    EXPECT_TRUE(alerts.Messages().isEmpty()) << alerts.Messages().join('|').toStdString();
    StoreSnapshot after = Snapshot(mSim->StoreDir());
    EXPECT_TRUE(after.value(kRgbDir + "3_Information").endsWith("Comment=New words for proofs\r\n"));
    EXPECT_EQ(after.value(kRgbDir + "3_Pro_icc"), ReadAll(path)) << "the profile file is not sent again";
    EXPECT_EQ(mWindow->GetProfileList()->GetProfile(0)->GetComments(), QStringLiteral("New words for proofs"))
        << "the list is read again";

    // The printer lost the profile meanwhile: nothing is written, the alert says so.
    ASSERT_EQ(browser.SetSelectedItem(ProfileBrowserStorage::ItemOf(mWindow->GetProfileList()->GetProfile(0))), kNoErr);
    // The files are removed behind the printer's back while the window's list still shows the
    // profile. The window must notice when it tries to write, or it would leave an info file that
    // describes nothing.
    for (const char* name : {"/3_Pro_icc", "/3_Information"})
        ASSERT_TRUE(QFile::remove(mSim->KindDir(QStringLiteral("rgb")) + QLatin1String(name)));
    timer.start();
    SendCommandToWindow(mWindow.get(), FourCharCode("edcm"));
    timer.stop();
    EXPECT_EQ(alerts.Messages(), QStringList {Text("CommentFailedError")});
    EXPECT_EQ(Snapshot(mSim->StoreDir()), StoreSnapshot()) << "no info file without its profile";
    EXPECT_EQ(Rows(), 0) << "the list shows what the printer holds now";
}

// The record lives as long as the program and takes every exchange, shown
// or not: its text is bounded, the oldest lines going first.
TEST(TesselWindowTestPrinterLogRecord, KeepsTheNewestLinesWithinItsBound)
{
    // Logs twice as many characters as the record may hold, so the older half must go. Each line
    // starts with its number and is padded with dots to 1000 characters, which lets the last check
    // tell which line is the newest.
    PrinterLogRecord record;
    const qsizetype lineLength = 1000;
    const int lines = int(2 * PrinterLogRecord::kCharacterLimit / lineLength);
    for (int i = 0; i < lines; ++i)
        record.LogLine(QString::number(i).leftJustified(lineLength, QLatin1Char('.')));
    qsizetype characters = 0;
    for (const QString& line : record.Lines())
        characters += line.size();
    EXPECT_LE(characters, PrinterLogRecord::kCharacterLimit);
    // The total must also stay within one line of the bound. If it were lower, the record would
    // have thrown away more than it had to.
    EXPECT_GT(characters, PrinterLogRecord::kCharacterLimit - lineLength);
    EXPECT_TRUE(record.Lines().constLast().startsWith(QString::number(lines - 1) + QLatin1Char('.')));
    // One line longer than the bound is still the newest line.
    record.LogLine(QString(PrinterLogRecord::kCharacterLimit + 1, QLatin1Char('x')));
    EXPECT_EQ(record.Lines().size(), 1);
}

// The log window shows a record kept since before it was opened, follows new exchanges as they
// happen, and can be closed, opened again and saved.
TEST_F(TesselWindowTest, PrinterLogShowsTheExchangesLiveAndSavesThem)
{
    Open();
    ASSERT_TRUE(mWindow->Refresh()) << "before the log window opens: it shows these too";
    SendCommandToWindow(mWindow.get(), FourCharCode("plog"));
    PrinterLogWindow* log = mWindow->GetPrinterLogWindow();
    ASSERT_TRUE(log);
    EXPECT_TRUE(log->GetWindowRef()->isVisible());
    auto* view = qobject_cast<QPlainTextEdit*>(log->FindControl({FourCharCode("logt"), 0}));
    ASSERT_TRUE(view);
    // Each line of the log is one block of the text view, so comparing block counts shows whether
    // lines were added.
    const int before = view->blockCount();
    const QString address = mSim->Address();
    EXPECT_TRUE(view->toPlainText().contains(QLatin1Char(' ') + address + QStringLiteral(" > @PJL INFO ID")));

    // Live: a failed exchange appears at once, with its status name.
    mSim->Stop();
    EXPECT_FALSE(mWindow->Refresh());
    EXPECT_GT(view->blockCount(), before);
    EXPECT_TRUE(view->toPlainText().contains(address + QStringLiteral(" ! @PJL")));
    EXPECT_TRUE(view->toPlainText().contains(QStringLiteral("kPrinterConnectionRefused")));
    // Each line is a UTC time, the printer's address, one mark out of <, >, ! and -, and then the
    // text. The address is escaped because its dots would otherwise match any character.
    const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT[0-9:.]+Z %1 [<>!-] ").arg(QRegularExpression::escape(address)));
    for (const QString& line : view->toPlainText().split(QLatin1Char('\n')))
        EXPECT_TRUE(form.match(line).hasMatch()) << line.toStdString();

    // In front, it leaves the list's commands to the main window, and its close box to itself.
    {
        // Scoped so that its alert stays apart from the save error checked at the end. The command
        // given to the log window must do the main window's refresh: new lines appear, and just
        // one alert.
        AlertAnswers refreshAlert;
        const int lines = view->blockCount();
        EXPECT_TRUE(log->HandleCommand(FourCharCode("refp")));
        EXPECT_GT(view->blockCount(), lines);
        EXPECT_EQ(refreshAlert.Messages(), QStringList {Text("PrinterUnavailable")});
    }
    // The last line stays in sight as lines come in.
    QScrollBar* bar = view->verticalScrollBar();
    // The printer is gone, so each refresh adds failed exchanges. After 200 of them the text is
    // taller than the view; the check for a scroll range above 0 makes sure that the scroll
    // position means something.
    for (int line = 0; line < 200; ++line)
        mWindow->Refresh();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());

    // Escape closes it, as the close box does.
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(log->GetWindowRef()->isVisible());
    SendCommandToWindow(mWindow.get(), FourCharCode("plog"));
    EXPECT_TRUE(log->GetWindowRef()->isVisible());
    log->Close();
    EXPECT_FALSE(log->GetWindowRef()->isVisible());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("printer.log"));
    log->SetSaveChooser([&path](QWidget*) { return path; });
    EXPECT_TRUE(log->HandleCommand(FourCharCode("savl")));
    // The saved file is the text on show with a line end after the last line.
    EXPECT_EQ(QString::fromUtf8(ReadAll(path)), view->toPlainText() + QLatin1Char('\n'));
    AlertAnswers alerts;
    // The folder in this path does not exist, so the file cannot be opened. The failure is
    // returned and also shown as an alert.
    EXPECT_FALSE(log->SaveTo(dir.filePath(QStringLiteral("missing/printer.log"))));
    EXPECT_EQ(alerts.Messages(), QStringList {Text("LogSaveError")});
}

// Every record as "kind id fileName comment", sorted.
QStringList Catalogue(const std::shared_ptr<ProfileList>& list)
{
    // Gives two catalogues a form in which they can be compared whole. Sorting removes the order
    // in which each printer lists its profiles, and a null list gives no records.
    QStringList records;
    for (int i = 0; list && i < list->GetCount(); ++i) {
        const ColorProfile* record = list->GetProfile(i);
        // The file name and comment go in with one call of arg(), which fills both places in a
        // single pass. A per cent sign in a file name is thus not taken for a place to fill.
        records << QStringLiteral("%1 %2 %3 %4")
                       .arg(int(record->GetZanType()))
                       .arg(record->GetProfileID())
                       .arg(record->GetFileName(), record->GetComments());
    }
    records.sort();
    return records;
}

// Replaces the whole content of a file. It returns nothing because GoogleTest's fatal assertions
// need a void function.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Everything in a folder, hidden files too.
QStringList FolderEntries(const QString& path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Adds a folder for exports and backups, and the means to move one window between several
// simulators, so a backup taken from one printer can be restored to another.
class TesselWindowTestBackup : public TesselWindowTest {
protected:
    // Points the window at another running simulator, as the chooser would.
    void Switch(const SimulatorProcess& sim)
    {
        // The window is detached first because the next line destroys the connection it was using.
        // After a switch, Store() also goes to the new printer, since it uses the same connection.
        mWindow->SetConnection(nullptr);
        mConnection = std::make_unique<PrinterConnectionTCP>(PrinterConnectInfo {sim.Address().toUtf8()});
        mWindow->SetConnection(mConnection.get());
        ASSERT_TRUE(mWindow->Refresh());
    }
    bool Enabled(uint32_t command)
    {
        QAction item;
        // A new QAction is enabled by default. Starting from disabled means a true result can come
        // only from the window setting it.
        item.setEnabled(false);
        return mWindow->UpdateCommandStatus(command, item) && item.isEnabled();
    }
    void SelectFirstRow()
    {
        // This is the first record of the list, which need not be the top row of a sorted view.
        // The tests that use it store a single profile.
        ASSERT_EQ(mWindow->GetProfileBrowser().SetSelectedItem(
                      ProfileBrowserStorage::ItemOf(mWindow->GetProfileList()->GetProfile(0))),
                  kNoErr);
    }
    QTemporaryDir mOut;
};

TEST_F(TesselWindowTestBackup, ExportWritesTheStoredProfileByteForByte)
{
    Open();
    const QString path = mFiles.Rgb(QStringLiteral("office.icc"), "Office");
    Store(path, kZanTypeRGB, 5, QStringLiteral("Proofs"));
    const uint32_t kExport = FourCharCode("expp"), kBackUp = FourCharCode("bkup"), kRestore = FourCharCode("rstr");
    // The profile is on the printer by now, but the window has not read it. Until a printer has
    // answered, none of the three commands has anything to work on.
    for (uint32_t command : {kExport, kBackUp, kRestore})
        EXPECT_FALSE(Enabled(command)) << "before the printer answered";
    ASSERT_TRUE(mWindow->Refresh());
    EXPECT_FALSE(Enabled(kExport)) << "nothing selected";
    EXPECT_TRUE(Enabled(kBackUp));
    EXPECT_TRUE(Enabled(kRestore));
    SelectFirstRow();
    EXPECT_TRUE(Enabled(kExport));

    QString suggested;
    const QString target = mOut.filePath(QStringLiteral("exported.icc"));
    // Takes the place of the save dialog: notes the name the window proposes and answers with a
    // path of the test's own.
    mWindow->SetExportChooser([&](QWidget*, const QString& name) {
        suggested = name;
        return target;
    });
    AlertAnswers alerts;
    EXPECT_TRUE(mWindow->HandleCommand(FourCharCode("expp")));
    EXPECT_TRUE(alerts.Messages().isEmpty()) << alerts.Messages().join('|').toStdString();
    EXPECT_EQ(suggested, QStringLiteral("office.icc"));
    EXPECT_EQ(ReadAll(target), ReadAll(path)) << "the byte-pair exchange undone";
    EXPECT_EQ(FolderEntries(mOut.path()), QStringList {QStringLiteral("exported.icc")}) << "no temporary file left";
}

TEST_F(TesselWindowTestBackup, TheProposedNameIsAPlainFileName)
{
    // The catalogue's file name comes from the printer: it must not lead the
    // save dialog into another folder.
    const struct {
        const char* catalogued;
        QString proposed;
    } kCases[] = {
        {"../../.bashrc", QStringLiteral("rgb-1.icc")},
        {"sub/dir/Press.ICM", QStringLiteral("sub_dir_Press.ICM")},
        {"notes.txt", QStringLiteral("notes.txt.icc")},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.catalogued);
        Open({"--raw-catalogue",
              QStringLiteral("[RGB1]\\r\\nFileName=%1\\r\\nComment=x").arg(QLatin1String(c.catalogued))});
        ASSERT_TRUE(mWindow->Refresh());
        SelectFirstRow();
        QString suggested;
        mWindow->SetExportChooser([&](QWidget*, const QString& name) {
            suggested = name;
            // An empty path means that the user cancelled, so DoExportProfile() returns false. The
            // name offered is all that is checked here.
            return QString(); // cancelled
        });
        EXPECT_FALSE(mWindow->DoExportProfile());
        EXPECT_EQ(suggested, c.proposed);
        mWindow.reset();
    }
}

// One backup is restored three times: to an empty printer, to one with a number in use, and after
// one of its files was changed. The results differ: everything is restored, part of it is, and
// nothing is.
TEST_F(TesselWindowTestBackup, BackUpThenRestoreOntoAnEmptyAndOntoAUsedPrinter)
{
    Open();
    // Three kinds with three numbers, so that each gets its own file name in the backup. One
    // comment has a letter outside ASCII, which must survive both the manifest and the printer.
    const struct {
        QString path;
        ZanType kind;
        uint32_t id;
        const char* comment;
    } kStored[] = {
        {mFiles.Rgb(QStringLiteral("office.icc"), "Office"), kZanTypeRGB, 1, "Office proofs"},
        {mFiles.CmykOutput(QStringLiteral("press.icc"), "Press"), kZanTypePrinter, 2, "Press"},
        {mFiles.CmykOutput(QStringLiteral("proof.icc"), "Proof"), kZanTypeCMYKSim, 3, "Proof \u00e9"},
    };
    for (const auto& p : kStored)
        Store(p.path, p.kind, p.id, QString::fromUtf8(p.comment));
    ASSERT_TRUE(mWindow->Refresh());
    const QStringList catalogue = Catalogue(mWindow->GetProfileList());
    ASSERT_EQ(catalogue.size(), 3);

    const QString folder = mOut.filePath(QStringLiteral("backup"));
    std::vector<bool> asked;
    // The flag tells the chooser whether the folder is to be read or written. The calls are noted
    // in order and checked at the end: one backup, then three restores.
    mWindow->SetFolderChooser([&](QWidget*, bool forRestore) {
        asked.push_back(forRestore);
        return folder;
    });
    AlertAnswers alerts;
    EXPECT_TRUE(mWindow->HandleCommand(FourCharCode("bkup")));
    EXPECT_EQ(alerts.Messages(), QStringList {Text("BackupDoneTitle")});
    EXPECT_EQ(FolderEntries(folder), (QStringList {"cmyk-3.icc", "manifest.json", "printer-2.icc", "rgb-1.icc"}));
    const QJsonArray manifest = QJsonDocument::fromJson(ReadAll(folder + QStringLiteral("/manifest.json")))
                                    .object()
                                    .value("profiles")
                                    .toArray();
    ASSERT_EQ(manifest.size(), 3);
    for (const auto& p : kStored) {
        const QString file = QStringLiteral("%1-%2.icc").arg(BackupKindWord(p.kind)).arg(p.id);
        SCOPED_TRACE(file.toStdString());
        const QByteArray bytes = ReadAll(folder + QLatin1Char('/') + file);
        EXPECT_EQ(bytes, ReadAll(p.path)) << "byte for byte";
        // Looks the entry up by its file name, so the order of the manifest does not matter.
        const auto entry = std::find_if(manifest.begin(), manifest.end(),
                                        [&](const QJsonValue& v) { return v.toObject().value("file") == file; });
        ASSERT_NE(entry, manifest.end());
        EXPECT_EQ(entry->toObject().value("sha256").toString().toLatin1(), Sha256::HexOf(bytes));
        EXPECT_EQ(entry->toObject().value("comment").toString(), QString::fromUtf8(p.comment));
    }

    // Onto an empty printer: its catalogue and its files as the first one's.
    SimulatorProcess empty;
    ASSERT_EQ(empty.Start(), QString());
    Switch(empty);
    EXPECT_TRUE(mWindow->HandleCommand(FourCharCode("rstr")));
    EXPECT_EQ(alerts.Messages().last(), Text("RestoreDoneTitle"));
    EXPECT_EQ(Catalogue(mWindow->GetProfileList()), catalogue) << "the list is read again";
    const StoreSnapshot source = Snapshot(mSim->StoreDir());
    const StoreSnapshot restored = Snapshot(empty.StoreDir());
    for (auto file = source.begin(); file != source.end(); ++file) {
        // The profile files are compared byte for byte. For the info files the names are enough
        // here, as their contents were already compared through the catalogue.
        if (file.key().endsWith(QLatin1String("_Pro_icc"))) {
            EXPECT_EQ(restored.value(file.key()), file.value()) << file.key().toStdString();
        }
    }
    EXPECT_EQ(restored.keys(), source.keys());

    // Onto a printer that uses one of the numbers: that one is skipped, and
    // the summary says so.
    SimulatorProcess used;
    ASSERT_EQ(used.Start(), QString());
    Switch(used);
    const QString other = mFiles.Rgb(QStringLiteral("other.icc"), "Other");
    // Takes number 1 of the RGB kind, the very place of office.icc in the backup. The restore must
    // skip that profile and not overwrite this one; with the two it does add, the printer ends up
    // with three.
    Store(other, kZanTypeRGB, 1, QStringLiteral("Keep me"));
    ASSERT_TRUE(mWindow->Refresh());
    EXPECT_TRUE(mWindow->DoRestoreBackup()) << "two of three restored";
    EXPECT_EQ(alerts.Messages().last(), Text("RestorePartTitle"));
    const QString summary = alerts.Explanations().last();
    EXPECT_TRUE(summary.contains(Text("SummarySkipped").arg(1))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(Text("SummaryRestored").arg(2))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("office.icc"))) << summary.toStdString();
    EXPECT_EQ(Snapshot(used.StoreDir()).value(kRgbDir + "1_Pro_icc"), ReadAll(other)) << "the stored profile stays";
    EXPECT_EQ(mWindow->GetProfileList()->GetCount(), 3);

    // A backup file changed since: nothing goes to the printer.
    QFile changed(folder + QStringLiteral("/printer-2.icc"));
    ASSERT_TRUE(changed.open(QIODevice::ReadWrite));
    // One byte overwritten in the middle leaves the file's length as it was, so the change shows
    // only when the contents are checked. All files are checked before the first is sent, so the
    // two intact ones are held back as well.
    changed.seek(200);
    changed.write("x");
    changed.close();
    const StoreSnapshot before = Snapshot(empty.StoreDir());
    Switch(empty);
    EXPECT_FALSE(mWindow->DoRestoreBackup());
    EXPECT_EQ(alerts.Messages().last(), Text("RestoreBackupError"));
    EXPECT_TRUE(alerts.Explanations().last().contains(QStringLiteral("printer-2.icc")));
    EXPECT_EQ(Snapshot(empty.StoreDir()), before);
    EXPECT_EQ(asked, (std::vector<bool> {false, true, true, true}));
}

// Cancelling in the middle of a restore leaves three groups of profiles: those done, the one under
// way and those not begun. The summary has to account for all of them.
TEST_F(TesselWindowTestBackup, ACancelledRestoreSaysWhatWasRestoredAndWhatWasNotTried)
{
    Open();
    // The middle one is large, so that it is still going out when Cancel comes.
    const QString big = BigProfile(mFiles);
    Store(mFiles.Rgb(QStringLiteral("first.icc"), "First"), kZanTypeRGB, 1, QStringLiteral("One"));
    Store(big, kZanTypeRGB, 2, QStringLiteral("Two"));
    Store(mFiles.Rgb(QStringLiteral("third.icc"), "Third"), kZanTypeRGB, 3, QStringLiteral("Three"));
    ASSERT_TRUE(mWindow->Refresh());
    const QString folder = mOut.filePath(QStringLiteral("backup"));
    mWindow->SetFolderChooser([&](QWidget*, bool) { return folder; });
    AlertAnswers alerts;
    ASSERT_TRUE(mWindow->DoBackUpPrinter());
    // A picture of the backup folder for the end of the test: a restore may read it but must not
    // change it.
    const StoreSnapshot backup = Snapshot(folder);

    // A printer that takes uploads slowly, and the progress window with its Cancel.
    SimulatorProcess slow(SimulatorProcess::kAutoAddress, {QStringLiteral("--slow-data"), QStringLiteral("50")});
    ASSERT_EQ(slow.Start(), QString());
    Switch(slow);
    {
        // Waits for the text of the second of three uploads, RGB 2, and for an amount shown with
        // it. By then the first profile is complete and the large one is on its way, so the cancel
        // comes at a known point.
        DuringTransfer cancel(
            Text("ProgressRestoring").arg(QStringLiteral("%1 %2").arg(KindName(kZanTypeRGB)).arg(2)).arg(2).arg(3),
            &DuringTransfer::PressCancel);
        EXPECT_TRUE(mWindow->DoRestoreBackup()) << "one was restored";
        EXPECT_TRUE(cancel.Done()) << "during the second upload";
    }

    EXPECT_EQ(alerts.Messages().last(), Text("CancelledTitle"));
    const QString summary = alerts.Explanations().last();
    EXPECT_TRUE(summary.startsWith(Text("CancelledRestoreDesc"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(
        Text("SummaryRestored").arg(1) + QStringLiteral("\n")
        + Text("SummaryProfile").arg(KindName(kZanTypeRGB) + QStringLiteral(" 1"), QStringLiteral("first.icc"))))
        << summary.toStdString();
    // The profile that was cut off counts as not tried, along with the one after it: that makes 2,
    // and big.icc and third.icc are both named.
    EXPECT_TRUE(summary.contains(Text("SummaryNotTriedCancelled").arg(2))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("big.icc")) && summary.contains(QStringLiteral("third.icc")))
        << summary.toStdString();
    EXPECT_FALSE(summary.contains(Text("SummaryFailed").arg(1))) << "a cancel is no failure";

    // Nothing lost: the printer holds the one restored, whole, and nothing of
    // the others; the backup is as it was.
    QStringList stored = Snapshot(slow.StoreDir()).keys().filter(QStringLiteral("_Pro_icc"));
    EXPECT_EQ(stored, QStringList {kRgbDir + QStringLiteral("1_Pro_icc")});
    EXPECT_EQ(Catalogue(mWindow->GetProfileList()),
              QStringList {QStringLiteral("%1 1 first.icc One").arg(int(kZanTypeRGB))})
        << "the list is read again";
    EXPECT_EQ(Snapshot(folder), backup);
}

// When the printer is off, the range of versions it takes is unknown. An ICC 4 profile must not be
// blamed for that: the alert has to say that the printer cannot be reached.
TEST_F(TesselWindowTestBackup, APrinterGoneIsUnavailableNotAWrongVersion)
{
    // An ICC 4 profile lies outside the default range, which is all the
    // window knows of a printer that no longer answers.
    Open();
    const QString v4 = mFiles.Rgb(QStringLiteral("v4.icc"), "V4", 0x04400000);
    Store(v4, kZanTypeRGB, 1, QStringLiteral("V4"));
    ASSERT_TRUE(mWindow->Refresh());
    const QString folder = mOut.filePath(QStringLiteral("backup"));
    mWindow->SetFolderChooser([&](QWidget*, bool) { return folder; });
    AlertAnswers alerts;
    ASSERT_TRUE(mWindow->DoBackUpPrinter());
    mSim.reset();
    // Makes the connection ask again and find nobody, so what it knew of the printer from before
    // no longer counts.
    mConnection->Refresh();

    // No steps at all: the flow has to stop before the dialog, and a run that did happen would be
    // cancelled and counted.
    DialogAnswers answers(*mWindow, {});
    EXPECT_TRUE(mWindow->DoAddProfile(v4, true));
    EXPECT_EQ(answers.Runs(), 0);
    EXPECT_EQ(alerts.Messages().last(), Text("PrinterUnavailable"));

    // The file chooser hides nothing for a range it was never told.
    std::pair<uint32_t, uint32_t> offered;
    mWindow->SetFileChooser([&](QWidget*, uint32_t versionMin, uint32_t versionMax) {
        offered = {versionMin, versionMax};
        return QString();
    });
    EXPECT_TRUE(mWindow->DoAddProfile());
    // The widest possible range, 0 to UINT32_MAX, means that no file is filtered out.
    EXPECT_EQ(offered, std::make_pair(0u, UINT32_MAX));

    EXPECT_FALSE(mWindow->DoRestoreBackup());
    const QString summary = alerts.Explanations().last();
    EXPECT_TRUE(summary.contains(Text("PrinterUnavailable"))) << summary.toStdString();
    EXPECT_FALSE(summary.contains(Text("ProfileError"))) << summary.toStdString();
}

// Export and backup both read profiles back, so both fail on this printer. The user should learn
// which profile it was and what the printer answered, and find no partial files.
TEST_F(TesselWindowTestBackup, APrinterThatRefusesToReadBackGivesAClearAlertAndNoFile)
{
    Open({"--refuse-fsupload"});
    Store(mFiles.Rgb(QStringLiteral("office.icc"), "Office"), kZanTypeRGB, 1, QStringLiteral("Office"));
    ASSERT_TRUE(mWindow->Refresh());
    SelectFirstRow();
    mWindow->SetExportChooser([this](QWidget*, const QString&) { return mOut.filePath(QStringLiteral("out.icc")); });
    const QString folder = mOut.filePath(QStringLiteral("backup"));
    mWindow->SetFolderChooser([&](QWidget*, bool) { return folder; });

    AlertAnswers alerts;
    EXPECT_FALSE(mWindow->DoExportProfile());
    EXPECT_FALSE(mWindow->DoBackUpPrinter());
    EXPECT_EQ(alerts.Messages(), (QStringList {Text("ExportFailedError"), Text("BackupFailedTitle")}));
    for (const QString& explanation : alerts.Explanations()) {
        EXPECT_TRUE(explanation.contains(QStringLiteral("office.icc"))) << "which profile";
        EXPECT_TRUE(explanation.contains(QStringLiteral("FILEERROR"))) << "what the printer said";
    }
    // Export left nothing behind. The backup did make its folder before the first read failed, but
    // the folder stays empty.
    EXPECT_EQ(FolderEntries(mOut.path()), QStringList {QStringLiteral("backup")});
    EXPECT_EQ(FolderEntries(folder), QStringList()) << "no half backup, no manifest";
}

TEST_F(TesselWindowTestBackup, ExportAndBackUpThatCannotWriteSayWhereAndLeaveNothing)
{
    Open();
    Store(mFiles.Rgb(QStringLiteral("office.icc"), "Office"), kZanTypeRGB, 1, QStringLiteral("Office"));
    ASSERT_TRUE(mWindow->Refresh());
    SelectFirstRow();
    // Root writes anywhere; a plain file where a folder should be stops anyone.
    const QString blocker = mOut.filePath(QStringLiteral("blocker"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A path that runs through a regular file cannot be created. It serves below as a file to
    // export to and as a folder to back up into.
    const QString unwritable = blocker + QStringLiteral("/out.icc");

    AlertAnswers alerts;
    mWindow->SetExportChooser([&](QWidget*, const QString&) { return unwritable; });
    EXPECT_FALSE(mWindow->DoExportProfile());
    ASSERT_EQ(alerts.Messages(), QStringList {Text("ExportWriteError")});
    EXPECT_TRUE(alerts.Explanations()[0].contains(unwritable)) << alerts.Explanations()[0].toStdString();

    // A folder that cannot be made, and one whose profile file cannot be
    // put in place (a folder holds its name).
    const QString folder = mOut.filePath(QStringLiteral("backup"));
    // A folder named like the profile file stands in the way, and the folder inside it keeps it
    // from being empty, so a finished file cannot simply be moved over it.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/rgb-1.icc/taken")));
    const struct {
        const char* name;
        QString chosen;
        const char* title;
        QString named;
    } kCases[] = {
        {"folder cannot be made", unwritable, "BackupFolderError", unwritable},
        {"profile file cannot be written", folder, "BackupFailedTitle", QStringLiteral("rgb-1.icc")},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        mWindow->SetFolderChooser([&](QWidget*, bool) { return c.chosen; });
        EXPECT_FALSE(mWindow->DoBackUpPrinter());
        EXPECT_EQ(alerts.Messages().last(), Text(c.title));
        EXPECT_TRUE(alerts.Explanations().last().contains(c.named)) << alerts.Explanations().last().toStdString();
    }
    EXPECT_EQ(FolderEntries(folder), QStringList {QStringLiteral("rgb-1.icc")}) << "no manifest, no stray file";
    EXPECT_EQ(FolderEntries(mOut.path()), (QStringList {QStringLiteral("backup"), QStringLiteral("blocker")}));
}

// A backup is checked as a whole before anything goes to the printer. Each way it can be damaged
// has its own explanation, so the user can tell a wrong folder from a broken one.
TEST_F(TesselWindowTestBackup, ABackupThatCannotBeTrustedIsRefusedWithItsReason)
{
    Open();
    Store(mFiles.Rgb(QStringLiteral("office.icc"), "Office"), kZanTypeRGB, 1, QStringLiteral("Office"));
    ASSERT_TRUE(mWindow->Refresh());
    const QString good = mOut.filePath(QStringLiteral("good"));
    mWindow->SetFolderChooser([&](QWidget*, bool) { return good; });
    AlertAnswers alerts;
    ASSERT_TRUE(mWindow->DoBackUpPrinter());
    const QByteArray manifest = ReadAll(good + QStringLiteral("/manifest.json"));
    const QByteArray profile = ReadAll(good + QStringLiteral("/rgb-1.icc"));
    ASSERT_FALSE(manifest.isEmpty());

    // The changed profile keeps its length, as just its last byte is replaced. A check of the size
    // would let it pass, while the checksum in the manifest does not.
    const struct {
        const char* name;
        QByteArray manifest; // null: none
        QByteArray profile;
        QString description;
    } kCases[] = {
        {"no manifest", {}, profile, Text("RestoreNoManifestDesc")},
        {"manifest not JSON", "{\"profiles\": [", profile, Text("RestoreBadManifestDesc")},
        {"profile file changed", manifest, profile.left(profile.size() - 1) + "x",
         Text("RestoreFileChangedDesc").arg(QStringLiteral("rgb-1.icc"))},
    };
    const StoreSnapshot before = Snapshot(mSim->StoreDir());
    int i = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so no file of the case before can make up for the one that
        // is missing.
        const QString folder = mOut.filePath(QStringLiteral("case%1").arg(i++));
        ASSERT_TRUE(QDir().mkpath(folder));
        if (!c.manifest.isNull())
            WriteAll(folder + QStringLiteral("/manifest.json"), c.manifest);
        WriteAll(folder + QStringLiteral("/rgb-1.icc"), c.profile);
        mWindow->SetFolderChooser([&](QWidget*, bool) { return folder; });
        EXPECT_FALSE(mWindow->DoRestoreBackup());
        EXPECT_EQ(alerts.Messages().last(), Text("RestoreBackupError"));
        EXPECT_EQ(alerts.Explanations().last(), c.description);
        EXPECT_EQ(Snapshot(mSim->StoreDir()), before) << "nothing sent";
    }
}

// Covers both sources of text: the program's own strings and the buttons that Qt labels itself.
// After that it goes through the widgets of both windows for text left in English.
TEST_F(TesselWindowTest, JapaneseWindowsSpeakJapanese)
{
    const Bundle japanese(Bundle::Main().ResourceDir(), {QStringLiteral("ja-JP")});
    ASSERT_EQ(japanese.Language(), QStringLiteral("ja"));
    ASSERT_TRUE(InstallTranslations(japanese));
    {
        // The windows live in a scope of their own, so they are gone before the English texts are
        // put back for the tests that follow.
        TesselWindow window(japanese, QStringLiteral("Main"), QStringLiteral("Main"));
        auto* refresh = qobject_cast<QAbstractButton*>(window.FindControl({FourCharCode("refp"), 0}));
        ASSERT_TRUE(refresh);
        EXPECT_EQ(refresh->text(), QStringLiteral("\u66f4\u65b0"));
        QTreeView* view = window.GetProfileBrowser().GetView();
        EXPECT_EQ(view->model()->headerData(0, Qt::Horizontal).toString(),
                  japanese.CopyLocalizedString(QStringLiteral("ColumnKind")));
        EditProfileWindow dialog(japanese, QStringLiteral("EditProfileAttributes"), QStringLiteral("Horizontal"),
                                 window.GetWindowRef());
        auto* box = dialog.GetWindowRef()->findChild<QDialogButtonBox*>();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("\u30ad\u30e3\u30f3\u30bb\u30eb"))
            << "Qt's own buttons speak the user's language too";
        EXPECT_EQ(dialog.GetWindowRef()->windowTitle(),
                  QStringLiteral("\u30d7\u30ed\u30d5\u30a1\u30a4\u30eb\u306e\u8a2d\u5b9a"));

        // A text added to a .ui file without its translation shows up here.
        for (QWidget* top : {window.GetWindowRef(), dialog.GetWindowRef()}) {
            for (QWidget* widget : top->findChildren<QWidget*>()) {
                QStringList texts {widget->accessibleName()};
                if (auto* label = qobject_cast<QLabel*>(widget))
                    texts << label->text();
                if (auto* button = qobject_cast<QAbstractButton*>(widget))
                    texts << button->text();
                if (auto* group = qobject_cast<QGroupBox*>(widget))
                    texts << group->title();
                for (const QString& text : texts) {
                    // A text counts as English when it has three Latin letters in a row and no
                    // character outside ASCII. "Delete" would be caught. "ID" is too short, and a
                    // text that mixes RGB with Japanese passes because of its Japanese part.
                    const bool english = text.contains(QRegularExpression(QStringLiteral("[A-Za-z]{3}")))
                        && !text.contains(QRegularExpression(QStringLiteral("[^\\x00-\\x7f]")));
                    EXPECT_FALSE(english) << widget->objectName().toStdString() << ": " << text.toStdString();
                }
            }
        }
    }
    // Translations apply to the whole application, so later tests would otherwise see Japanese
    // text on Qt's buttons.
    InstallTranslations(Bundle(Bundle::Main().ResourceDir(), {QStringLiteral("en")}));
}

// A sync makes the printer match a folder, which can also mean deleting. It therefore shows its
// plan first: Cancel leaves the printer as it was, and the first button carries the plan out.
TEST_F(TesselWindowTestBackup, SyncWithFolderShowsThePlanThenCarriesItOut)
{
    Open();
    const QString office = mFiles.Rgb(QStringLiteral("office.icc"), "Office");
    Store(office, kZanTypeRGB, 1, QStringLiteral("Old words"));
    Store(mFiles.Rgb(QStringLiteral("extra.icc"), "Extra"), kZanTypeRGB, 2, QStringLiteral("Not in the folder"));
    ASSERT_TRUE(mWindow->Refresh());
    // A hand-written folder: the same profile with a new comment, and no 2.
    const QString folder = mOut.filePath(QStringLiteral("room2"));
    ASSERT_TRUE(QDir().mkpath(folder));
    WriteAll(folder + QStringLiteral("/office.icc"), ReadAll(office));
    // Has no checksum, unlike a manifest written by a backup, and still has to be accepted. The
    // profile is the stored one byte for byte, so the new comment is the one difference for number
    // 1.
    WriteAll(folder + QStringLiteral("/manifest.json"),
             R"({"profiles": [{"kind": "rgb", "id": 1, "file": "office.icc", "comment": "New words"}]})");
    mWindow->SetFolderChooser([&](QWidget*, bool) { return folder; });
    const StoreSnapshot before = Snapshot(mSim->StoreDir());

    {
        AlertAnswers alerts({2}); // the plan: Cancel
        EXPECT_TRUE(mWindow->HandleCommand(FourCharCode("sync")));
        ASSERT_EQ(alerts.Messages(), QStringList {Text("SyncPlanTitle")});
        const QString plan = alerts.Explanations().first();
        // One line per change, nothing for what stays.
        EXPECT_EQ(plan.count(QLatin1Char('\n')), 1) << plan.toStdString();
        EXPECT_TRUE(plan.contains(QStringLiteral("office.icc")) && plan.contains(QStringLiteral("extra.icc")))
            << plan.toStdString();
        EXPECT_EQ(Snapshot(mSim->StoreDir()), before) << "the plan changes nothing";
    }
    AlertAnswers alerts({1}); // Sync, the extra deleted
    EXPECT_TRUE(mWindow->DoSyncWithFolder());
    EXPECT_EQ(alerts.Messages(), (QStringList {Text("SyncPlanTitle"), Text("SyncDoneTitle")}));
    // The leading 0 is the RGB kind as a number, followed by the profile number, file name and
    // comment. extra.icc is gone from the list.
    EXPECT_EQ(Catalogue(mWindow->GetProfileList()), QStringList {QStringLiteral("0 1 office.icc New words")});
    EXPECT_TRUE(alerts.Explanations().last().contains(Text("SummarySynced").arg(2)))
        << alerts.Explanations().last().toStdString();

    // Once more: nothing to change.
    AlertAnswers again;
    // With printer and folder already alike there is no plan to confirm. The single alert says so,
    // and false tells the caller that nothing was changed.
    EXPECT_FALSE(mWindow->DoSyncWithFolder());
    EXPECT_EQ(again.Messages(), QStringList {Text("SyncNothingTitle")});
}

} // namespace
