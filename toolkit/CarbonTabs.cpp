// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/CarbonTabs.h"

#include "toolkit/CarbonWindow.h"

#include <QTabBar>
#include <QTabWidget>

namespace {

// Keeps the chosen tab's pane on view. Construction collects the numbered panes and selects tab 1;
// later a control hit reaches HandleItemHit, which feeds the control's value back through
// SetValue. mCurrentPane remembers the last value set, so the pane to hide is known even after the
// control itself has moved on.
const std::vector<EventTypeSpec> kTabEvents = {{kEventClassControl, kEventControlHit}};

} // namespace

CarbonTabs::CarbonTabs(CarbonWindow* window, uint32_t signature, const QStringList& titles)
    : CarbonControl(window, signature, 0)
{
    Initialize(titles);
}

CarbonTabs::~CarbonTabs() = default;

void CarbonTabs::Initialize(const QStringList& titles)
{
    mCurrentPane = 0;
    RegisterForControlEvents(kTabEvents);
    const uint32_t signature = GetID().signature;
    for (int32_t number = 1;; ++number) {
        if (!GetWindow() || !GetWindow()->FindControl(ControlID {signature, number}))
            break;
        mPanes.emplace_back(GetWindow(), signature, number);
        // A tab widget's pages are its own to show and hide.
        if (!As<QTabWidget>())
            mPanes.back().Hide();
        if (!titles.isEmpty())
            JapaneseTabKludge(ControlID {signature, number}, titles);
    }
    // mCurrentPane is still 0 here, so no pane counts as the one to hide.
    SetValue(1);
}

CarbonControl* CarbonTabs::GetPane(int32_t n)
{
    if (n < 1 || n > GetPaneCount())
        return nullptr;
    return &mPanes[static_cast<size_t>(n - 1)];
}

void CarbonTabs::SetValue(int32_t value)
{
    if (auto* tabs = As<QTabWidget>()) {
        // The tab widget switches pages itself. A tab whose page is not the
        // pane of its number (panes 1, 2 and 4 make tab 3's page pane 4)
        // has no pane, and shows none.
        CarbonControl::SetValue(value);
        mCurrentPane = value;
        if (QWidget* page = tabs->currentWidget()) {
            const CarbonControl* pane = GetPane(value);
            page->setVisible(pane && pane->GetControlRef() == page);
        }
        return;
    }
    if (CarbonControl* current = GetPane(mCurrentPane))
        current->Hide();
    Draw();
    // With three panes, value 4 finds none: pane 3 is hidden, nothing replaces it, and the next
    // change has nothing to hide.
    if (CarbonControl* next = GetPane(value))
        next->Show();
    CarbonControl::SetValue(value);
    mCurrentPane = value;
}

OSStatus CarbonTabs::HandleItemHit(QWidget*, ControlID id, int16_t)
{
    if (id.signature == GetID().signature)
        SetValue(GetValue());
    // Left unhandled even after the switch, so RouteControlHit goes on to the window and the tab
    // control's command.
    return kEventNotHandledErr;
}

void CarbonTabs::JapaneseTabKludge(ControlID id, const QStringList& titles)
{
    // Tab 2 reads titles[1]; id 0, the tab control itself, gives -1 and is turned away.
    const int index = id.id - 1;
    if (index < 0 || index >= titles.size())
        return;
    QTabBar* bar = As<QTabBar>();
    if (auto* tabs = As<QTabWidget>())
        bar = tabs->tabBar();
    if (!bar || index >= bar->count() || !bar->tabText(index).isEmpty())
        return;
    bar->setTabText(index, titles[index]);
}
