// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToolkitTestSupport.h"

#include "Gallery.h"

#include <QTreeView>

namespace {

// Loads the gallery window from the test bundle and checks that no control is missing from it. The
// tabs, printers and profiles must then show the expected numbers of panes, rows, selected rows
// and columns.
class GalleryTest : public ToolkitTest {};

TEST_F(GalleryTest, EveryControlIsInTheWindow)
{
    GalleryWindow gallery(TestUiBundle());
    ASSERT_TRUE(gallery.IsLoaded());
    EXPECT_EQ(gallery.MissingControls(), QStringList());
    EXPECT_EQ(gallery.Tabs().GetPaneCount(), 2);
    EXPECT_EQ(gallery.Printers().CountItems(kDataBrowserItemAnyState), 4u);
    EXPECT_EQ(gallery.Printers().CountSelectedItems(), 1u);
    EXPECT_EQ(gallery.Profiles().CountItems(kDataBrowserItemAnyState), 5u);
    EXPECT_EQ(gallery.Profiles().GetView()->model()->columnCount(), 4);
}

} // namespace
