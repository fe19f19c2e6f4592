// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "profile/ZanType.h"
#include "toolkit/CarbonDataBrowser.h"

#include <QPointer>

class ProfileBrowserStorage;

// The main window's list of the profiles stored on the printer: kind,
// number, file name and comment, sorted through Compare (numbers as numbers),
// with column widths kept in the preferences. Its rows come from a
// ProfileBrowserStorage, which the browser owns once given.
//
// A change of selection sends 'BRSL' to the browser's window (then to the
// application). An empty list shows a line saying why (SetEmptyText).
class ProfileBrowser : public CarbonDataBrowser {
public:
    // Column widths when none are saved, in pixels (the kind column at least
    // as wide as its longest kind name).
    static constexpr uint16_t kTypeWidth = 125;
    static constexpr uint16_t kIDWidth = 50;
    static constexpr uint16_t kNameWidth = 95;
    static constexpr uint16_t kCommentWidth = 285;

    ProfileBrowser(CarbonWindow* window, uint32_t signature, int32_t number);
    // Saves the column widths.
    ~ProfileBrowser() override;

    void FinishCreateSelf() override;
    uint32_t GetColumnType(DataBrowserPropertyID property) override;
    void ItemSelected(DataBrowserItemID item) override;
    void ItemDeselected(DataBrowserItemID item) override;
    void ItemDoubleClicked(DataBrowserItemID item) override;
    void ItemDeleted(DataBrowserItemID item) override;
    bool HasComparisonCallback() override;
    bool Compare(DataBrowserItemID a, DataBrowserItemID b, DataBrowserPropertyID property) override;

    // The selected row's kind and number; 0 when no row is selected.
    virtual ZanType GetCurrentProfileType();
    virtual uint32_t GetCurrentProfileID();
    // Removes every row and asks the storage for them again.
    virtual void Refresh();
    // Unselects, then removes every row.
    virtual void Clear();
    // Null when no storage was set.
    virtual ProfileBrowserStorage* Storage();
    // Sets the storage's four show flags; the caller refreshes.
    virtual void SetFiltering(bool rgb, bool printer, bool cmykSim, bool cmykLink);
    void LoadPreferences() override;
    bool SavePreferences() override;

    // The line shown in place of rows while the list has none; plain text.
    void SetEmptyText(const QString& text);
    const QString& GetEmptyText() const { return mEmptyText; }

private:
    // Widens the file name column into room the comments leave unused.
    void FitColumns();
    QString mEmptyText;
    QPointer<QObject> mEmptyPainter;
    QPointer<QObject> mNameFitter;
};
