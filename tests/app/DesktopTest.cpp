// SPDX-License-Identifier: GPL-3.0-or-later
// tessel tried as a person tries it: the real program on an X server of the
// test's own with a window manager, clicked and typed into through xdotool,
// against the simulator on loopback, in English and in Japanese. The test
// driver says where the controls are; what the printer holds is read back
// with tesselctl. Skips, saying why, where a tool is missing.

#include "TesselProcessSupport.h"
#include "XSession.h"
#include "integration/IntegrationSupport.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QThread>

namespace {

const char* const kLocales[] = {"en_US.UTF-8", "ja_JP.UTF-8"};

class DesktopTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        if (const QString missing = XSession::MissingTool(); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        const QString error = mX.Start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        mUser.SetDisplay(mX.Display());
        mUser.SetLocale(QString::fromLatin1(GetParam()));
    }

    bool Japanese() const { return QByteArray(GetParam()).startsWith("ja"); }

    void StartPrinter(const QStringList& options = {})
    {
        mPrinter = std::make_unique<SimulatorProcess>(SimulatorProcess::kAutoAddress, options);
        const QString error = mPrinter->Start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        mUser.WritePreferences(
            {{QStringLiteral("ConnectType"), 1}, {QStringLiteral("ConnectInfoAddress"), mPrinter->Address()}});
    }

    // How many log lines start with prefix.
    int Count(const QString& prefix) const
    {
        int count = 0;
        for (const QString& line : mUser.Log())
            count += line.startsWith(prefix) ? 1 : 0;
        return count;
    }
    // Waits until the n-th showing of window has its places logged.
    bool AwaitPlaced(const QString& window, int n = 1, int ms = 30000)
    {
        return WaitUntil([&] { return Count(QStringLiteral("placed ") + window) >= n; }, ms);
    }
    // Waits until, since the n-th showing of window, the keyboard focus last
    // went to one of its line edits: keys typed before then go elsewhere or
    // nowhere, however long the window has been on the screen.
    bool AwaitTypingFocus(const QString& window, int n, int ms = 20000)
    {
        return AwaitFocusIn(window, n, QStringLiteral("edit:"), ms);
    }
    // The same for a control of window whose key starts with control (any
    // control when empty): a key pressed for an alert before it has the
    // keyboard goes to the window beneath.
    bool AwaitFocusIn(const QString& window, int n, const QString& control, int ms = 20000)
    {
        const QString shown = QStringLiteral("shown ") + window;
        return WaitUntil(
            [&] {
                int showings = 0;
                QString focus;
                for (const QString& line : mUser.Log()) {
                    showings += line == shown ? 1 : 0;
                    if (showings >= n && line.startsWith(QLatin1String("focus ")))
                        focus = line;
                }
                return focus.startsWith(QStringLiteral("focus %1 %2").arg(window, control));
            },
            ms);
    }
    // Waits until the window's own list shows text in its first row and no
    // exchange with the printer goes on: the printer's list changes first,
    // and a click before the window has read it again meets a list being
    // emptied and refilled (the second press of a double-click then lands
    // on another row, or none).
    bool AwaitListed(const QString& window, const QString& text, int ms = 10000)
    {
        return WaitUntil(
            [&] {
                const QStringList listed =
                    mUser.Log().filter(QRegularExpression(QStringLiteral("^listed %1 ").arg(window)));
                return !listed.isEmpty() && listed.last().contains(text)
                    && Count(QStringLiteral("shown ProgressDialog")) == Count(QStringLiteral("hidden ProgressDialog"));
            },
            ms);
    }
    // The X window the driver last gave for window; 0 when none.
    qulonglong WindowId(const QString& window) const
    {
        const QStringList lines = mUser.Log().filter(QRegularExpression(QStringLiteral("^window %1 ").arg(window)));
        return lines.isEmpty() ? 0 : lines.last().section(QLatin1Char(' '), 2).toULongLong();
    }
    QPoint Place(const QString& window, const QString& key) const { return mUser.Place(window, key); }
    // A file handed to the running program, as a file manager does: its
    // edit dialog comes up over the main window.
    void HandOver(const QString& file)
    {
        ASSERT_TRUE(AwaitPlaced(QStringLiteral("Main"))) << mUser.Log().join('\n').toStdString();
        ASSERT_EQ(RunTessel(mUser, {file}, {}, 10000), 0);
        ASSERT_TRUE(AwaitPlaced(QStringLiteral("Horizontal"))) << mUser.Log().join('\n').toStdString();
    }
    // Well into an upload: the progress window has shown its amount twice.
    bool AwaitUploading()
    {
        return WaitUntil(
            [&] {
                return mUser.Log().filter(QStringLiteral("label ProgressDialog")).filter(QStringLiteral(" MB")).size()
                    >= 2;
            },
            20000);
    }
    // The profile files of a kind the printer holds, whole or in part.
    QStringList Stored(const QString& kind) const { return QDir(mPrinter->KindDir(kind)).entryList(QDir::Files); }
    // The printer's list as tesselctl prints it.
    QString Listing() const
    {
        return QString::fromUtf8(RunCtl({QStringLiteral("-p"), mPrinter->Address(), QStringLiteral("list")}).out);
    }
    // For people to look at: TESSEL_TEST_SHOTS names a folder for pictures.
    void Shot(const QString& name)
    {
        const QString folder = qEnvironmentVariable("TESSEL_TEST_SHOTS");
        if (!folder.isEmpty())
            mX.Screenshot(QStringLiteral("%1/%2-%3.png").arg(folder, name, Japanese() ? "ja" : "en"));
    }
    void Quit(TesselProcess& tessel)
    {
        EXPECT_EQ(RunTessel(mUser, {QStringLiteral("--quit")}, {}, 10000), 0);
        const int code = tessel.WaitForExit(10000);
        EXPECT_EQ(code, 0) << tessel.StandardError().toStdString()
                           << (code == 0 ? QString() : Hung(tessel)).toStdString();
    }
    // What a program that did not end was doing: its windows and its stacks.
    QString Hung(TesselProcess& tessel) const
    {
        return mUser.Log().join('\n') + QLatin1Char('\n') + tessel.Backtrace();
    }

    XSession mX;
    UserFolders mUser;
    ProfileFiles mFiles;
    std::unique_ptr<SimulatorProcess> mPrinter;
};

TEST_P(DesktopTest, ACommentIsEditedByDoubleClickAndTypingThenReturnOrOK)
{
    ASSERT_NO_FATAL_FAILURE(StartPrinter());
    const QString file = mFiles.Rgb(QStringLiteral("office.icc"), "Office");
    ASSERT_EQ(RunCtl({QStringLiteral("-p"), mPrinter->Address(), QStringLiteral("add"), file,
                      QStringLiteral("--comment"), QStringLiteral("Old")})
                  .exitCode,
              0);
    TesselProcess tessel(mUser, {});
    ASSERT_TRUE(AwaitPlaced(QStringLiteral("Main"))) << mUser.Log().join('\n').toStdString();
    const QPoint row = Place(QStringLiteral("Main"), QStringLiteral("row:0"));
    ASSERT_NE(row, QPoint(-1, -1)) << "the stored profile is listed";

    const QString typed[] = {Japanese() ? QStringLiteral("校正用 A4") : QStringLiteral("Proofs A4"),
                             Japanese() ? QStringLiteral("印刷所") : QStringLiteral("Press"),
                             QStringLiteral("Never saved")};
    const struct {
        const char* name;
        const char* finish; // a key, or the button to click
        bool saved;
    } kWays[] = {
        {"typing, then Return", "Return", true},
        {"typing, then the OK button", "ok", true},
        {"typing, then the Cancel button", "cancel", false},
    };
    QString stored = QStringLiteral("Old");
    int opened = 0;
    for (size_t i = 0; i < std::size(kWays); ++i) {
        const auto& way = kWays[i];
        SCOPED_TRACE(way.name);
        ASSERT_TRUE(AwaitListed(QStringLiteral("Main"), stored)) << mUser.Log().join('\n').toStdString();
        ASSERT_TRUE(mX.ClickOn(row, WindowId(QStringLiteral("Main")), 2)) << "the comment dialog's frame goes";
        ASSERT_TRUE(AwaitPlaced(QStringLiteral("EditComment"), ++opened)) << mUser.Log().join('\n').toStdString();
        ASSERT_TRUE(AwaitTypingFocus(QStringLiteral("EditComment"), opened)) << mUser.Log().join('\n').toStdString();
        // The comment is selected, ready to be typed over.
        ASSERT_TRUE(mX.Type(typed[i]));
        if (i == 0)
            Shot(QStringLiteral("edit-comment"));
        const QString finish = QLatin1String(way.finish);
        if (finish == QLatin1String("Return"))
            ASSERT_TRUE(mX.Key(finish));
        else
            ASSERT_TRUE(mX.Click(Place(QStringLiteral("EditComment"), finish)));
        EXPECT_TRUE(WaitUntil([&] { return Count(QStringLiteral("hidden EditComment")) >= opened; }, 10000))
            << "the dialog ends";
        if (way.saved)
            stored = typed[i];
        // The printer took it, and the window read its list again.
        EXPECT_TRUE(WaitUntil([&] { return Listing().contains(stored); }, 10000)) << Listing().toStdString();
        EXPECT_FALSE(Listing().contains(typed[2]));
        EXPECT_TRUE(AwaitListed(QStringLiteral("Main"), stored)) << mUser.Log().join('\n').toStdString();
    }
    Shot(QStringLiteral("main-after-comment"));
    Quit(tessel);
}

// A profile large enough that the slow printer takes seconds to read it.
QString BigProfile(ProfileFiles& files)
{
    return files.Write(QStringLiteral("big.icc"),
                       IccBuilder()
                           .DeviceClass("mntr")
                           .ColorSpace("RGB ")
                           .Tag("desc", DescElement("Big"))
                           .Tag("cprt", TextElement(QByteArray(4 << 20, 'a')))
                           .Build());
}

TEST_P(DesktopTest, ASlowUploadIsCancelledAtOnceAndLeavesNothingStored)
{
    ASSERT_NO_FATAL_FAILURE(StartPrinter({QStringLiteral("--slow-data"), QStringLiteral("50")}));
    const QString file = BigProfile(mFiles);
    const char* const kWays[] = {"the Cancel button", "Escape", "the close box"};
    for (const char* way : kWays) {
        SCOPED_TRACE(way);
        QFile::remove(mUser.LogPath());
        TesselProcess tessel(mUser, {});
        ASSERT_NO_FATAL_FAILURE(HandOver(file));
        ASSERT_TRUE(mX.Click(Place(QStringLiteral("Horizontal"), QStringLiteral("ok"))));
        ASSERT_TRUE(AwaitPlaced(QStringLiteral("ProgressDialog")));
        ASSERT_TRUE(AwaitUploading()) << mUser.Log().join('\n').toStdString();
        if (QLatin1String(way) == QLatin1String("the Cancel button")) {
            Shot(QStringLiteral("progress-upload"));
            ASSERT_TRUE(mX.Click(Place(QStringLiteral("ProgressDialog"), QStringLiteral("cancel"))));
        } else {
            ASSERT_TRUE(mX.Key(QLatin1String(way) == QLatin1String("Escape") ? QStringLiteral("Escape")
                                                                             : QStringLiteral("alt+F4")));
        }
        QElapsedTimer stopped;
        stopped.start();
        ASSERT_TRUE(WaitForLog(mUser, QStringLiteral("shown alert"), 10000));
        EXPECT_LT(stopped.elapsed(), 1000)
            << "the exchange stops at once, the clean-up is short: " << stopped.elapsed() << " ms";
        EXPECT_EQ(mUser.Log().filter(QStringLiteral("text ")),
                  QStringList {QStringLiteral("text ")
                               + (Japanese() ? QStringLiteral("キャンセルしました") : QStringLiteral("Cancelled"))});
        if (QLatin1String(way) == QLatin1String("the Cancel button"))
            Shot(QStringLiteral("cancelled"));
        EXPECT_TRUE(Stored(QStringLiteral("rgb")).isEmpty()) << Stored(QStringLiteral("rgb")).join(' ').toStdString();
        ASSERT_TRUE(AwaitFocusIn(QStringLiteral("alert"), 1, {})) << mUser.Log().join('\n').toStdString();
        ASSERT_TRUE(mX.Key(QStringLiteral("Return")));
        ASSERT_TRUE(WaitForLog(mUser, QStringLiteral("hidden alert"), 10000)) << "Return ends the alert";
        Quit(tessel);
    }
}

TEST_P(DesktopTest, QuittingDuringAnUploadStopsItAndLeavesNothing)
{
    ASSERT_NO_FATAL_FAILURE(StartPrinter({QStringLiteral("--slow-data"), QStringLiteral("50")}));
    TesselProcess tessel(mUser, {});
    ASSERT_NO_FATAL_FAILURE(HandOver(BigProfile(mFiles)));
    ASSERT_TRUE(mX.Click(Place(QStringLiteral("Horizontal"), QStringLiteral("ok"))));
    ASSERT_TRUE(AwaitUploading()) << mUser.Log().join('\n').toStdString();
    EXPECT_EQ(RunTessel(mUser, {QStringLiteral("--quit")}, {}, 10000), 0);
    QElapsedTimer quitting;
    quitting.start();
    const int code = tessel.WaitForExit(10000);
    EXPECT_EQ(code, 0) << (code == 0 ? QString() : Hung(tessel)).toStdString();
    // The link is reset, so the slow printer is spared what the socket still
    // held of the upload and takes the clean-up at once.
    EXPECT_LT(quitting.elapsed(), 1000) << "the quit took " << quitting.elapsed() << " ms";
    EXPECT_FALSE(mUser.Log().contains(QStringLiteral("shown alert"))) << "a quit asks nothing";
    EXPECT_TRUE(Stored(QStringLiteral("rgb")).isEmpty()) << Stored(QStringLiteral("rgb")).join(' ').toStdString();
}

TEST_P(DesktopTest, APrinterThatTakesTheLinkButNeverAnswersKeepsTheWindowAliveAndCancellable)
{
    ASSERT_NO_FATAL_FAILURE(StartPrinter());
    TesselProcess tessel(mUser, {});
    ASSERT_TRUE(AwaitPlaced(QStringLiteral("Main"))) << mUser.Log().join('\n').toStdString();
    // The printer falls silent: one on its address that takes links and
    // never answers.
    const QString address = mPrinter->Address();
    mPrinter->Stop();
    SimulatorProcess silent(address, {QStringLiteral("--silent")});
    ASSERT_EQ(silent.Start(), QString());
    ASSERT_TRUE(mX.Click(Place(QStringLiteral("Main"), QStringLiteral("refresh"))));
    ASSERT_TRUE(AwaitPlaced(QStringLiteral("ProgressDialog"))) << mUser.Log().join('\n').toStdString();
    const QString waiting = QStringLiteral("label ProgressDialog ");
    ASSERT_TRUE(WaitUntil(
        [&] {
            return mUser.Log().filter(waiting).join('\n').contains(
                Japanese() ? QStringLiteral("応答を待っています")
                           : QStringLiteral("waiting for the printer to answer"));
        },
        10000))
        << mUser.Log().filter(waiting).join('\n').toStdString();
    Shot(QStringLiteral("progress-silent"));
    // The busy bar goes on painting: the program is not frozen.
    const int before = Count(QStringLiteral("painted ProgressDialog"));
    QThread::msleep(1000);
    EXPECT_GE(Count(QStringLiteral("painted ProgressDialog")) - before, 3);
    ASSERT_TRUE(mX.Key(QStringLiteral("Escape")));
    EXPECT_TRUE(WaitForLog(mUser, QStringLiteral("hidden ProgressDialog"), 2000))
        << "Cancel ends the wait: " << mUser.Log().join('\n').toStdString();
    EXPECT_FALSE(WaitForLog(mUser, QStringLiteral("shown alert"), 500)) << "a cancel is no failure";
    Quit(tessel);
}

INSTANTIATE_TEST_SUITE_P(Languages, DesktopTest, ::testing::ValuesIn(kLocales),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return QByteArray(info.param).startsWith("ja") ? std::string("Japanese")
                                                                            : std::string("English");
                         });

} // namespace
