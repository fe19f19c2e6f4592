// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "toolkit/CarbonControl.h"

#include <QStringList>
#include <vector>

// A tab control (a QTabWidget or QTabBar, number 0 of its signature) that
// shows one pane per tab. The panes are the window's controls of the same
// signature numbered 1, 2, 3 ... without a gap: pane n belongs to tab n, and
// the first missing number ends the panes. The value is the tab shown, from 1.
//
// A QTabWidget switches its pages itself; a tab whose page is not the pane
// of its number shows nothing there. Over a QTabBar the panes are separate
// widgets, shown and hidden here.
class CarbonTabs : public CarbonControl {
public:
    // titles fill in the tabs that have no title in the interface file
    // (entry k - 1 for tab k); an empty list fills in nothing.
    CarbonTabs(CarbonWindow* window, uint32_t signature, const QStringList& titles = {});
    ~CarbonTabs() override;

    // Shows tab n's pane in place of the current one. Tabs without a pane of
    // their number show no pane.
    void SetValue(int32_t value) override;
    OSStatus HandleItemHit(QWidget* control, ControlID id, int16_t part) override;

    virtual void Initialize(const QStringList& titles);
    // Gives tab id.id the title titles[id.id - 1] when it has none.
    virtual void JapaneseTabKludge(ControlID id, const QStringList& titles);

    int32_t GetPaneCount() const { return static_cast<int32_t>(mPanes.size()); }
    int32_t GetCurrentPane() const { return mCurrentPane; }
    // Pane n (from 1); null when there is none.
    CarbonControl* GetPane(int32_t n);

private:
    std::vector<CarbonControl> mPanes;
    int32_t mCurrentPane = 0;
};
