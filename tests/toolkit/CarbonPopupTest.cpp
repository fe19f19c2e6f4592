// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToolkitTestSupport.h"

#include "support/TestBundle.h"
#include "toolkit/CarbonPopup.h"
#include "toolkit/CarbonWindow.h"

#include <QComboBox>
#include <QStandardItemModel>
#include <memory>
#include <vector>

namespace {

// Checks a popup wrapper over a QComboBox: finding, adding and removing items, the chosen value,
// disabling, and the command an item sends. The wrapper numbers items from 1 and the combo box
// from 0, so a test that looks into the widget uses one less. The fixture makes the window first
// and binds the popup to a control in it, then takes them down in the opposite order. The window
// records the commands it receives, which is how a choice is seen to arrive.
class MenuWindow final : public CarbonWindow {
public:
    MenuWindow() : CarbonWindow(TestUiBundle(), QStringLiteral("CarbonPopupTest"), QStringLiteral("MenuWindow")) {}
    bool HandleCommand(uint32_t command) override
    {
        commands.push_back(command);
        return true;
    }
    std::vector<uint32_t> commands;
};

class CarbonPopupTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        mWindow = std::make_unique<MenuWindow>();
        mPopup = std::make_unique<CarbonPopup>(mWindow.get(), FourCharCode("prtp"), 0);
        ASSERT_TRUE(mPopup->IsValid());
    }
    void TearDown() override
    {
        mPopup.reset();
        mWindow.reset();
        ToolkitTest::TearDown();
    }
    QComboBox* Combo() const { return mPopup->As<QComboBox>(); }

    std::unique_ptr<MenuWindow> mWindow;
    std::unique_ptr<CarbonPopup> mPopup;
};

TEST_F(CarbonPopupTest, FindItemMatchesExactly)
{
    EXPECT_EQ(mPopup->FindItem(QStringLiteral("Printer")), 2);
    EXPECT_EQ(mPopup->FindItem(QStringLiteral("printer")), -1) << "case counts";
    // The beginning of an item's text is not a match. No match gives -1, which is no item's
    // number.
    EXPECT_EQ(mPopup->FindItem(QStringLiteral("Print")), -1);
}

TEST_F(CarbonPopupTest, ItemsAndTheMaximum)
{
    EXPECT_EQ(mPopup->CountItems(), 3);
    EXPECT_EQ(mPopup->GetMaxValue(), 3);
    mPopup->AppendItem(QStringLiteral("&Link (CMYK)"));
    EXPECT_EQ(mPopup->GetMaxValue(), 4);
    EXPECT_EQ(mPopup->GetItemText(4), QStringLiteral("&Link (CMYK)")) << "texts are literal";
    // Items go in after the given number, so 0 puts the new one ahead of all others.
    mPopup->InsertItemAt(QStringLiteral("First"), 0);
    EXPECT_EQ(mPopup->GetItemText(1), QStringLiteral("First"));
    mPopup->DeleteItem(1);
    // The second argument is a count. Of the four items left, numbers 2 and 3 go, so "&Link
    // (CMYK)" moves from 4 to 2.
    mPopup->DeleteItems(2, 2);
    EXPECT_EQ(mPopup->CountItems(), 2);
    EXPECT_EQ(mPopup->GetItemText(2), QStringLiteral("&Link (CMYK)"));

    mPopup->DeleteAllItems();
    EXPECT_EQ(mPopup->CountItems(), 0);
    EXPECT_EQ(mPopup->GetMaxValue(), 0);
    EXPECT_EQ(mPopup->GetCurrentItemText(), QString());
}

TEST_F(CarbonPopupTest, ValueMarksOneItem)
{
    mPopup->SetValue(3);
    EXPECT_EQ(mPopup->GetValue(), 3);
    EXPECT_EQ(mPopup->GetCurrentItemText(), QStringLiteral("CMYK simulation"));
    EXPECT_TRUE(mPopup->ItemIsMarked(3));
    // The mark follows the value: choosing item 1 takes the mark off item 3.
    mPopup->SetValue(1);
    EXPECT_FALSE(mPopup->ItemIsMarked(3));
    EXPECT_TRUE(mPopup->ItemIsMarked(1));
}

TEST_F(CarbonPopupTest, DisabledItemsCannotBeChosen)
{
    mPopup->DisableItem(2);
    // A combo box uses a QStandardItemModel unless given another model, and the enabled flag is
    // read from there. Its item(1) is the wrapper's item 2.
    auto* model = qobject_cast<QStandardItemModel*>(Combo()->model());
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->item(1)->isEnabled());
    mPopup->EnableItem(2);
    EXPECT_TRUE(model->item(1)->isEnabled());
}

TEST_F(CarbonPopupTest, ChoosingAnItemSendsItsCommand)
{
    mPopup->AppendTranslatedItem(ShippedBundle(), QStringLiteral("USB"), FourCharCode("usbc"));
    EXPECT_EQ(mPopup->GetItemText(4), QStringLiteral("USB"));
    Combo()->setCurrentIndex(3);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice by the user. The
    // test emits it by hand to play that choice; index 3 is the appended item 4.
    emit Combo()->activated(3);
    EXPECT_EQ(mWindow->commands, std::vector<uint32_t> {FourCharCode("usbc")});

    mWindow->commands.clear();
    Combo()->setCurrentIndex(0);
    emit Combo()->activated(0);
    EXPECT_TRUE(mWindow->commands.empty()) << "an item without a command sends none";
}

} // namespace
