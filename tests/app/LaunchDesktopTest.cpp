// SPDX-License-Identifier: GPL-3.0-or-later
// tessel launched with files, as a file manager or the profiling program
// launches it, on an X server of the test's own with a window manager: what
// a person sees of the dialogs that come up, which the offscreen platform
// cannot show. Skips, saying why, where a tool is missing.

#include "TesselProcessSupport.h"
#include "XSession.h"
#include "integration/IntegrationSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QThread>

namespace {

const char* const kLocales[] = {"en_US.UTF-8", "ja_JP.UTF-8"};

class LaunchDesktopTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        if (const QString missing = XSession::MissingTool(); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        const QString error = mX.Start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        mUser.SetDisplay(mX.Display());
        mUser.SetLocale(QString::fromLatin1(GetParam()));
        const QString started = mPrinter.Start();
        ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    }

    int Count(const QString& line) const { return int(mUser.Log().count(line)); }
    bool AwaitPlaced(const QString& window, int ms = 30000)
    {
        return WaitUntil([&] { return Count(QStringLiteral("placed ") + window) >= 1; }, ms);
    }
    QPoint Place(const QString& window, const QString& key) const { return mUser.Place(window, key); }
    int Stored() const
    {
        return int(
            QDir(mPrinter.KindDir(QStringLiteral("rgb"))).entryList({QStringLiteral("*_Pro_icc")}, QDir::Files).size());
    }
    std::string Log() const { return mUser.Log().join('\n').toStdString(); }

    XSession mX;
    UserFolders mUser;
    ProfileFiles mFiles;
    SimulatorProcess mPrinter {SimulatorProcess::kAutoAddress};
};

// At first launch the printer is chosen first; the file's edit dialog then
// comes up and stays up until the person answers it.
TEST_P(LaunchDesktopTest, AFileAtFirstLaunchGetsItsDialogAfterThePrinterIsChosen)
{
    mUser.WritePreferences({});
    const QString file = mFiles.Rgb(QStringLiteral("handed.icc"), "Handed over");
    TesselProcess tessel(mUser, {file});
    ASSERT_TRUE(AwaitPlaced(QStringLiteral("Picker"))) << Log();
    ASSERT_TRUE(mX.Click(Place(QStringLiteral("Picker"), QStringLiteral("edit:addr"))));
    ASSERT_TRUE(mX.Key(QStringLiteral("ctrl+a")));
    ASSERT_TRUE(mX.Type(mPrinter.Address()));
    ASSERT_TRUE(mX.Key(QStringLiteral("Return")));

    ASSERT_TRUE(AwaitPlaced(QStringLiteral("Horizontal"))) << Log();
    // Time for whatever followed the chooser to take the dialog away.
    QThread::msleep(1000);
    EXPECT_EQ(Count(QStringLiteral("hidden Horizontal")), 0) << Log();
    EXPECT_FALSE(mUser.Windows().contains(QStringLiteral("shown Main"))) << "a hand-off shows no main window";
    ASSERT_TRUE(mX.Click(Place(QStringLiteral("Horizontal"), QStringLiteral("ok"))));
    EXPECT_EQ(tessel.WaitForExit(20000), 0) << Log();
    EXPECT_EQ(Stored(), 1);
}

INSTANTIATE_TEST_SUITE_P(Languages, LaunchDesktopTest, ::testing::ValuesIn(kLocales),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return QByteArray(info.param).startsWith("ja") ? std::string("Japanese")
                                                                            : std::string("English");
                         });

} // namespace
