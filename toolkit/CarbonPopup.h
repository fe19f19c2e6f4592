// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "toolkit/CarbonControl.h"

class Bundle;
class QComboBox;

// A pop-up menu (a QComboBox) whose items are managed by text. Items are
// numbered from 1; the control's value is the chosen item. Item texts are
// taken literally. An item may carry a command, sent to the window when the
// user chooses that item.
class CarbonPopup : public CarbonControl {
public:
    CarbonPopup(CarbonWindow* window, uint32_t signature, int32_t number);
    ~CarbonPopup() override;

    // Chooses item value (1-based).
    void SetValue(int32_t value) override;
    // The number of items: the highest value the control takes.
    int16_t GetMaxValue() override;
    OSStatus HandleItemHit(QWidget* control, ControlID id, int16_t part) override;

    // The chosen item's text; empty when none is chosen.
    virtual QString GetCurrentItemText();
    // Item's text; empty for an item that does not exist.
    virtual QString GetItemText(int16_t item);
    virtual void AppendItem(const QString& text, uint32_t command = 0);
    virtual void AppendTranslatedItem(const Bundle& bundle, const QString& key, uint32_t command = 0);
    // Inserts after item afterItem (0: at the top), with no command. The
    // maximum always follows the number of items, so updateMaximum changes nothing.
    virtual void InsertItemAt(const QString& text, int16_t afterItem, bool updateMaximum = true);
    virtual void DeleteItem(int16_t item);
    virtual void DeleteItems(int16_t first, int16_t count);
    virtual void DeleteAllItems();
    virtual void UpdateMaximum();
    virtual void EnableItem(int16_t item);
    virtual void DisableItem(int16_t item);
    virtual uint16_t CountItems();
    // The first item whose text equals text exactly (case counts); -1 when none.
    virtual int16_t FindItem(const QString& text);
    // The chosen item is the one marked.
    virtual bool ItemIsMarked(int16_t item);
    // The command of item; 0 when it has none.
    uint32_t GetItemCommand(int16_t item);

private:
    QComboBox* Menu() const;
    void SetItemEnabled(int16_t item, bool enabled);
};
