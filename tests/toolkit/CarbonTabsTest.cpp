// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToolkitTestSupport.h"

#include "toolkit/CarbonTabs.h"
#include "toolkit/CarbonWindow.h"

#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

namespace {

// Checks a wrapper that ties the tabs of a QTabWidget to numbered panes, shows the pane of the
// chosen tab and hides the others. The panes are looked up by name in the window and judged by
// their visibility. The tabs are chosen by code or by a mouse click on the bar, and the window
// counts the hits it hears of. Tabs count from 1 in the wrapper and from 0 in Qt, hence the
// difference of one between the two.
const uint32_t kTabs = FourCharCode("tabs");

class TabsWindow final : public CarbonWindow {
public:
    TabsWindow() : CarbonWindow(TestUiBundle(), QStringLiteral("CarbonTabsTest"), QStringLiteral("TabsWindow")) {}
    OSStatus HandleItemHit(QWidget*, ControlID id, int16_t) override
    {
        // Other controls may report hits too; just those of the tabs count.
        if (id.signature == kTabs)
            ++tabHits;
        return kNoErr;
    }
    int tabHits = 0;
};

class CarbonTabsTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        mWindow = std::make_unique<TabsWindow>();
        // A child of a hidden window is never visible in Qt, so without this the checks on the
        // panes could not succeed.
        mWindow->GetWindowRef()->show();
    }
    void TearDown() override
    {
        mWindow.reset();
        ToolkitTest::TearDown();
    }
    QWidget* Pane(const char* name) const { return mWindow->GetWindowRef()->findChild<QWidget*>(name); }
    QTabWidget* TabWidget() const { return mWindow->GetWindowRef()->findChild<QTabWidget*>(); }

    std::unique_ptr<TabsWindow> mWindow;
};

TEST_F(CarbonTabsTest, PanesAreNumberedWithoutAGap)
{
    CarbonTabs tabs(mWindow.get(), kTabs);
    // Panes 1, 2 and 4: the missing 3 ends the panes.
    EXPECT_EQ(tabs.GetPaneCount(), 2);
    EXPECT_EQ(tabs.GetValue(), 1);
    EXPECT_TRUE(Pane("pane1")->isVisible());
    EXPECT_FALSE(Pane("pane2")->isVisible());

    tabs.SetValue(2);
    EXPECT_EQ(tabs.GetCurrentPane(), 2);
    EXPECT_FALSE(Pane("pane1")->isVisible());
    EXPECT_TRUE(Pane("pane2")->isVisible());
    EXPECT_EQ(mWindow->tabHits, 0) << "choosing a tab from code is no user hit";
}

TEST_F(CarbonTabsTest, ClickingATabShowsItsPaneAndTheWindowHearsOfIt)
{
    CarbonTabs tabs(mWindow.get(), kTabs);
    QTabBar* bar = TabWidget()->tabBar();
    // Index 1 in the bar is the wrapper's tab 2.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    EXPECT_EQ(tabs.GetCurrentPane(), 2);
    EXPECT_TRUE(Pane("pane2")->isVisible());
    EXPECT_FALSE(Pane("pane1")->isVisible());
    EXPECT_EQ(mWindow->tabHits, 1) << "the tabs pass the hit on to the window";
}

TEST_F(CarbonTabsTest, ATabWithoutAPaneShowsNoPane)
{
    CarbonTabs tabs(mWindow.get(), kTabs);
    QTabBar* bar = TabWidget()->tabBar();
    const struct {
        const char* name;
        int tab; // 1-based, clicked in the bar
        // The panes that must be visible; the others of the three checked must be hidden. pane4 is
        // in no list, so it must stay hidden throughout.
        std::vector<const char*> shown;
    } kCases[] = {
        // Tab 3's page in the interface file is pane 4, which belongs to no tab.
        {"tab 3 has no pane", 3, {}},
        {"back to tab 1", 1, {"pane1"}},
        {"tab 3 again", 3, {}},
        {"tab 2", 2, {"pane2"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(c.tab - 1).center());
        // Makes sure the click really changed the tab before the panes are judged.
        ASSERT_EQ(TabWidget()->currentIndex(), c.tab - 1);
        // A tab without a pane is still the current value: clicking tab 3 gives 3.
        EXPECT_EQ(tabs.GetValue(), c.tab);
        for (const char* pane : {"pane1", "pane2", "pane4"}) {
            // The names are C strings, and comparing them directly would compare addresses. The
            // string_view makes find() compare the characters.
            const bool expected = std::find(c.shown.begin(), c.shown.end(), std::string_view(pane)) != c.shown.end();
            EXPECT_EQ(Pane(pane)->isVisible(), expected) << pane;
        }
    }
}

TEST_F(CarbonTabsTest, TitlesFillOnlyEmptyTabs)
{
    // Titles belong to tabs by position. "Address" is passed over because tab 1 has its own title,
    // and this does not shift "Network" to another tab.
    CarbonTabs tabs(mWindow.get(), kTabs,
                    {QStringLiteral("Address"), QStringLiteral("Network"), QStringLiteral("USB")});
    QTabWidget* widget = TabWidget();
    EXPECT_EQ(widget->tabText(0), QStringLiteral("Own title")) << "a tab with a title keeps it";
    EXPECT_EQ(widget->tabText(1), QStringLiteral("Network"));
    EXPECT_EQ(widget->tabText(2), QString()) << "tab 3 has no pane, so nothing fills it";
}

TEST_F(CarbonTabsTest, ShortTitleListLeavesTheRestEmpty)
{
    // There are two panes but one title, so filling has to stop at the end of the list and tab 2
    // stays without one.
    CarbonTabs tabs(mWindow.get(), kTabs, {QStringLiteral("Address")});
    EXPECT_EQ(TabWidget()->tabText(1), QString());
}

} // namespace
