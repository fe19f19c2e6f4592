// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/CarbonPopup.h"

#include "base/Bundle.h"
#include "toolkit/CarbonWindow.h"

#include <QComboBox>
#include <QStandardItemModel>
#include <algorithm>

namespace {

// Treats a QComboBox as a menu whose items count from 1, while Qt's indexes count from 0, so the
// methods shift by one on the way in and out. Item commands are kept in the combo box's own item
// data; a hit looks up the current item's command and sends it to the window. Without a combo box,
// edits do nothing and queries return an empty result, or -1 from FindItem.
const std::vector<EventTypeSpec> kPopupEvents = {{kEventClassControl, kEventControlHit}};
constexpr int kCommandRole = Qt::UserRole + 1;

} // namespace

CarbonPopup::CarbonPopup(CarbonWindow* window, uint32_t signature, int32_t number)
    : CarbonControl(window, signature, number)
{
    RegisterForControlEvents(kPopupEvents);
}

CarbonPopup::~CarbonPopup() = default;

QComboBox* CarbonPopup::Menu() const { return As<QComboBox>(); }

void CarbonPopup::SetValue(int32_t value)
{
    // The mark moves with the chosen item, so there is nothing to clear first.
    CarbonControl::SetValue(value);
}

// Counted at each call, so it follows added and deleted items.
int16_t CarbonPopup::GetMaxValue() { return static_cast<int16_t>(CountItems()); }

OSStatus CarbonPopup::HandleItemHit(QWidget*, ControlID, int16_t)
{
    // An item without a command, or a value outside the menu, gives 0 and sends nothing.
    if (const uint32_t command = GetItemCommand(static_cast<int16_t>(GetValue())))
        SendCommandToWindow(GetWindow(), command);
    return kEventNotHandledErr;
}

QString CarbonPopup::GetCurrentItemText()
{
    QComboBox* menu = Menu();
    return menu ? menu->currentText() : QString();
}

QString CarbonPopup::GetItemText(int16_t item)
{
    QComboBox* menu = Menu();
    return menu ? menu->itemText(item - 1) : QString();
}

void CarbonPopup::AppendItem(const QString& text, uint32_t command)
{
    QComboBox* menu = Menu();
    if (!menu)
        return;
    ChangeControl([&] {
        menu->addItem(text);
        // The new item is the last one, hence count() - 1.
        if (command)
            menu->setItemData(menu->count() - 1, command, kCommandRole);
    });
}

void CarbonPopup::AppendTranslatedItem(const Bundle& bundle, const QString& key, uint32_t command)
{
    AppendItem(bundle.CopyLocalizedString(key), command);
}

void CarbonPopup::InsertItemAt(const QString& text, int16_t afterItem, bool)
{
    QComboBox* menu = Menu();
    if (!menu)
        return;
    // The 1-based item to insert after equals the new item's 0-based index: afterItem 2 inserts at
    // index 2, as item 3. The clamp sends 0 or less to the top and too large a number to the end.
    ChangeControl([&] { menu->insertItem(std::clamp<int>(afterItem, 0, menu->count()), text); });
}

void CarbonPopup::DeleteItem(int16_t item) { DeleteItems(item, 1); }

void CarbonPopup::DeleteItems(int16_t first, int16_t count)
{
    QComboBox* menu = Menu();
    if (!menu || first < 1)
        return;
    // Later items move up after each removal, so the same index is removed again: first 2, count 3
    // in a menu of four leaves only item 1. The bound is checked anew each time, so a count that
    // is too large stops at the end.
    ChangeControl([&] {
        for (int16_t i = 0; i < count && first <= menu->count(); ++i)
            menu->removeItem(first - 1);
    });
}

void CarbonPopup::DeleteAllItems() { DeleteItems(1, static_cast<int16_t>(CountItems())); }

void CarbonPopup::UpdateMaximum() {}

void CarbonPopup::EnableItem(int16_t item) { SetItemEnabled(item, true); }

void CarbonPopup::DisableItem(int16_t item) { SetItemEnabled(item, false); }

void CarbonPopup::SetItemEnabled(int16_t item, bool enabled)
{
    QComboBox* menu = Menu();
    // Only a QStandardItemModel, QComboBox's default, has entries to enable here; with another
    // model the call does nothing.
    auto* model = menu ? qobject_cast<QStandardItemModel*>(menu->model()) : nullptr;
    if (!model)
        return;
    if (QStandardItem* entry = model->item(item - 1))
        entry->setEnabled(enabled);
}

uint16_t CarbonPopup::CountItems()
{
    QComboBox* menu = Menu();
    return menu ? static_cast<uint16_t>(menu->count()) : 0;
}

int16_t CarbonPopup::FindItem(const QString& text)
{
    QComboBox* menu = Menu();
    if (!menu)
        return -1;
    for (int i = 0; i < menu->count(); ++i) {
        // Exact, case-sensitive match; of duplicates the first wins.
        if (menu->itemText(i) == text)
            return static_cast<int16_t>(i + 1);
    }
    return -1;
}

bool CarbonPopup::ItemIsMarked(int16_t item)
{
    QComboBox* menu = Menu();
    // With nothing selected currentIndex() is -1, which item 0 would match without the lower
    // bound.
    return menu && item >= 1 && menu->currentIndex() == item - 1;
}

uint32_t CarbonPopup::GetItemCommand(int16_t item)
{
    QComboBox* menu = Menu();
    if (!menu || item < 1 || item > menu->count())
        return 0;
    return menu->itemData(item - 1, kCommandRole).toUInt();
}
