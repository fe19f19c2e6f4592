/*
 * Clicks a help button and checks whether a page's URL goes to the desktop or an alert is raised
 * instead. SetUp diverts both outcomes: file URLs reach mCatcher, and alerts reach a responder
 * that notes the message and answers 1. The click tests run on a scratch bundle that holds one
 * page, edit.html, while the last test walks through the pages of the shipped bundle.
 */
#include "ToolkitTestSupport.h"

#include "support/TestBundle.h"
#include "toolkit/CarbonAlert.h"
#include "toolkit/CarbonHelpButton.h"
#include "toolkit/CarbonWindow.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <memory>

namespace {

// Takes the URLs the help button asks the desktop to open.
class UrlCatcher final : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls its handler by name through the meta-object system, so this has to be
    // a slot of a Q_OBJECT class.
    void Open(const QUrl& url) { urls.append(url); }
};

class HelpWindow final : public CarbonWindow {
public:
    explicit HelpWindow(const Bundle& bundle)
        : CarbonWindow(bundle, QStringLiteral("CarbonHelpButtonTest"), QStringLiteral("HelpWindow"))
    {
    }
    // Counts hits, to show that the button's own work does not keep the click from the window.
    OSStatus HandleItemHit(QWidget*, ControlID, int16_t) override
    {
        ++hits;
        return kNoErr;
    }
    int hits = 0;
};

class CarbonHelpButtonTest : public ToolkitTest {
protected:
    // The bundle is made last, when the interface file and the help page are already in the
    // folder.
    void SetUp() override
    {
        ToolkitTest::SetUp();
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &mCatcher, "Open");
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
        mBundle = std::make_unique<Bundle>(mScratch.Make());
    }
    // The handler refers to mCatcher, a member of this fixture, so it is withdrawn while that
    // object still exists.
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        ToolkitTest::TearDown();
    }
    // Builds a fresh window for each click. Its hit count is copied to mWindowHits because the
    // window is gone when the helper returns, and the button, declared later, is destroyed before
    // it.
    void ClickHelp(const QString& page)
    {
        HelpWindow window(*mBundle);
        CarbonHelpButton button(&window, FourCharCode("help"), 0);
        ASSERT_TRUE(button.IsValid());
        button.SetHelpPageName(page);
        QTest::mouseClick(button.As<QPushButton>(), Qt::LeftButton);
        mWindowHits = window.hits;
    }

    UrlCatcher mCatcher;
    ScratchBundle mScratch;
    std::unique_ptr<Bundle> mBundle;
    QStringList mAlerts;
    int mWindowHits = 0;
};

TEST_F(CarbonHelpButtonTest, OpensItsPageAndPassesTheHitOn)
{
    ClickHelp(QStringLiteral("edit.html"));
    ASSERT_EQ(mCatcher.urls.size(), 1);
    EXPECT_EQ(mCatcher.urls[0], QUrl::fromLocalFile(mScratch.Path() + QStringLiteral("/help/edit.html")));
    EXPECT_TRUE(mAlerts.isEmpty());
    EXPECT_EQ(mWindowHits, 1);
}

// An unset page name ends like a missing file: nothing is opened, one alert appears and the window
// still gets its hit.
TEST_F(CarbonHelpButtonTest, MissingPageRaisesNoHelpError)
{
    const struct {
        const char* name;
        QString page;
    } kCases[] = {
        {"page not in the help folder", QStringLiteral("chooser.html")},
        {"no page set", {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Both cases share one fixture, so the lists are emptied between them. mWindowHits needs
        // no reset, as ClickHelp overwrites it.
        mAlerts.clear();
        mCatcher.urls.clear();
        ClickHelp(c.page);
        EXPECT_TRUE(mCatcher.urls.isEmpty());
        // The scratch bundle has no strings, so the alert shows the key.
        EXPECT_EQ(mAlerts, QStringList {QStringLiteral("NoHelpError")});
        EXPECT_EQ(mWindowHits, 1);
    }
}

// GotoPage is static and takes the bundle, so the shipped pages can be tried without a window or a
// button.
TEST_F(CarbonHelpButtonTest, EveryShippedHelpPageExists)
{
    const Bundle& shipped = ShippedBundle();
    const QJsonArray pages = shipped.InfoDictionary().value(QStringLiteral("ZanHelpPages")).toArray();
    // Demands the book's name and at least one page. With fewer entries the loop would not run,
    // and the test would pass without having checked a page.
    ASSERT_GE(pages.size(), 2);
    // Entry 0 is the book's name; the rest are its pages.
    for (qsizetype i = 1; i < pages.size(); ++i) {
        SCOPED_TRACE(pages[i].toString().toStdString());
        EXPECT_TRUE(CarbonHelpButton::GotoPage(shipped, pages[i].toString()));
    }
    // One URL for each page: a list of three entries must give two.
    EXPECT_EQ(mCatcher.urls.size(), pages.size() - 1);
    EXPECT_TRUE(mAlerts.isEmpty());
}

} // namespace

#include "CarbonHelpButtonTest.moc"
