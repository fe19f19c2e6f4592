// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToolkitTestSupport.h"

#include "support/TestBundle.h"
#include "toolkit/CarbonAlert.h"
#include "toolkit/CarbonHelpButton.h"
#include "toolkit/CarbonWindow.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <functional>
#include <memory>

namespace {

// Dispatches events until done() holds, at most ms.
bool WaitFor(const std::function<bool()>& done, int ms = 5000)
{
    // Time is counted in rounds of 20 ms, not measured, so the default of 5000 means at most 250
    // rounds and can last longer by the clock. done() is asked once more on return, which counts a
    // condition met during the last wait.
    for (int waited = 0; !done() && waited < ms; waited += 20)
        QTest::qWait(20);
    return done();
}

// The desktop's opener as the help button finds it on PATH: a script that
// notes each URL it is given and ends with the status the test chose
// (3 is how xdg-open says it found no browser).
class FakeOpener {
public:
    // Puts the script's folder in front of the old PATH, so this xdg-open is found before a real
    // one, while other programs are still found. The destructor restores PATH first; the folder is
    // removed after that, with mDir.
    FakeOpener() : mOldPath(qgetenv("PATH")) { qputenv("PATH", mDir.path().toLocal8Bit() + ':' + mOldPath); }
    ~FakeOpener() { qputenv("PATH", mOldPath); }

    // Writes the script anew, so the status can be changed before a launch. arg() fills in %1 and
    // %2 and leaves printf's %s alone, as that is no numbered place. The script appends the URL
    // before it exits, so a launch that reports failure is noted too. It needs the execute
    // permission to be started.
    void ExitWith(int status)
    {
        QFile script(mDir.path() + QStringLiteral("/xdg-open"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1/opened'\nexit %2\n")
                         .arg(mDir.path())
                         .arg(status)
                         .toLocal8Bit());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The URLs given so far.
    QList<QUrl> Urls() const
    {
        QFile file(mDir.path() + QStringLiteral("/opened"));
        QList<QUrl> urls;
        // Until the first launch there is no such file, and the list is empty.
        if (file.open(QIODevice::ReadOnly)) {
            // The line end after the last URL leaves an empty piece, which is skipped.
            for (const QByteArray& line : file.readAll().split('\n')) {
                if (!line.isEmpty())
                    urls.append(QUrl(QString::fromLocal8Bit(line)));
            }
        }
        return urls;
    }

private:
    QTemporaryDir mDir;
    QByteArray mOldPath;
};

class HelpWindow final : public CarbonWindow {
public:
    explicit HelpWindow(const Bundle& bundle)
        : CarbonWindow(bundle, QStringLiteral("CarbonHelpButtonTest"), QStringLiteral("HelpWindow"))
    {
    }
    OSStatus HandleItemHit(QWidget*, ControlID, int16_t) override
    {
        ++hits;
        return kNoErr;
    }
    int hits = 0;
};

// Joins the fake opener to a scratch bundle holding one help page. The responder answers alerts in
// place of a person and keeps their messages in mAlerts. Tests click through ClickHelp() and then
// compare the opened URLs, the alerts and the hits that reached the window.
class CarbonHelpButtonTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        mOpener.ExitWith(0);
        CarbonAlert::SetResponder([this](const CarbonAlert& alert) {
            mAlerts.append(alert.GetMessage());
            return int16_t(1);
        });
        // A resource folder holding the window's interface file and one help page.
        QFile::copy(QStringLiteral(TESSEL_SOURCE_DIR "/tests/toolkit/ui/CarbonHelpButtonTest.ui"),
                    mScratch.Path() + QStringLiteral("/CarbonHelpButtonTest.ui"));
        QDir(mScratch.Path()).mkdir(QStringLiteral("help"));
        QFile page(mScratch.Path() + QStringLiteral("/help/edit.html"));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("<html><body>Profile settings</body></html>");
        page.close();
        // Made last, when the folder already holds the interface file and the page.
        mBundle = std::make_unique<Bundle>(mScratch.Make());
    }
    // Lets the openers started so far end and report.
    void AwaitOpeners(int expected)
    {
        EXPECT_TRUE(WaitFor([&] { return mOpener.Urls().size() >= expected; }));
        // Its end is seen a moment after its note.
        QTest::qWait(200);
    }
    // The window and button live just for this one click, so the hit count is copied out before
    // they go. An alert about an opener that fails later therefore arrives when both are gone.
    void ClickHelp(const QString& page)
    {
        HelpWindow window(*mBundle);
        CarbonHelpButton button(&window, FourCharCode("help"), 0);
        ASSERT_TRUE(button.IsValid());
        button.SetHelpPageName(page);
        QTest::mouseClick(button.As<QPushButton>(), Qt::LeftButton);
        mWindowHits = window.hits;
    }

    FakeOpener mOpener;
    ScratchBundle mScratch;
    std::unique_ptr<Bundle> mBundle;
    QStringList mAlerts;
    int mWindowHits = 0;
};

TEST_F(CarbonHelpButtonTest, OpensItsPageAndPassesTheHitOn)
{
    ClickHelp(QStringLiteral("edit.html"));
    AwaitOpeners(1);
    ASSERT_EQ(mOpener.Urls().size(), 1);
    EXPECT_EQ(mOpener.Urls()[0], QUrl::fromLocalFile(mScratch.Path() + QStringLiteral("/help/edit.html")));
    EXPECT_TRUE(mAlerts.isEmpty());
    EXPECT_EQ(mWindowHits, 1);
}

TEST_F(CarbonHelpButtonTest, NoBrowserRaisesNoHelpErrorOnceTheOpenerGivesUp)
{
    // The opener's failure is known only when the script has ended. So there is no alert right
    // after the click, and exactly one once events have been dispatched for a while.
    mOpener.ExitWith(3);
    ClickHelp(QStringLiteral("edit.html"));
    EXPECT_TRUE(mAlerts.isEmpty()) << "nobody waits for the opener";
    EXPECT_TRUE(WaitFor([&] { return !mAlerts.isEmpty(); }));
    EXPECT_EQ(mAlerts, QStringList {QStringLiteral("NoHelpError")});
    EXPECT_EQ(mOpener.Urls().size(), 1);
}

TEST_F(CarbonHelpButtonTest, MissingPageRaisesNoHelpError)
{
    const struct {
        const char* name;
        QString page;
    } kCases[] = {
        {"page not in the help folder", QStringLiteral("chooser.html")},
        {"no page set", {}},
    };
    // Here nothing is started, so the alert is already there when the click returns and no waiting
    // is needed. The window still gets its hit.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        mAlerts.clear();
        ClickHelp(c.page);
        EXPECT_TRUE(mOpener.Urls().isEmpty());
        // The scratch bundle has no strings, so the alert shows the key.
        EXPECT_EQ(mAlerts, QStringList {QStringLiteral("NoHelpError")});
        EXPECT_EQ(mWindowHits, 1);
    }
}

TEST_F(CarbonHelpButtonTest, EveryShippedHelpPageExists)
{
    const Bundle& shipped = ShippedBundle();
    const QJsonArray pages = shipped.InfoDictionary().value(QStringLiteral("ZanHelpPages")).toArray();
    // The book's name and at least one page; with less, the loop below would check nothing and
    // still pass.
    ASSERT_GE(pages.size(), 2);
    // Entry 0 is the book's name; the rest are its pages.
    for (qsizetype i = 1; i < pages.size(); ++i) {
        SCOPED_TRACE(pages[i].toString().toStdString());
        EXPECT_TRUE(CarbonHelpButton::GotoPage(shipped, pages[i].toString()));
    }
    // One launch for each page. Waiting for all of them matters because a failing opener reports
    // late, as an alert, which the last check would otherwise miss.
    AwaitOpeners(int(pages.size() - 1));
    EXPECT_EQ(mOpener.Urls().size(), pages.size() - 1);
    EXPECT_TRUE(mAlerts.isEmpty());
}

} // namespace
