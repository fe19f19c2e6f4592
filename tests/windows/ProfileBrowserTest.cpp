// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's profile list on its own: how its file-name column is
// fitted to the names of every row, on screen or not.

#include "ToolkitTestSupport.h"

#include "base/FourCharCode.h"
#include "profile/ColorProfile.h"
#include "profile/ProfileList.h"
#include "toolkit/CarbonWindow.h"
#include "windows/ProfileBrowser.h"
#include "windows/ProfileBrowserStorage.h"

#include <QHeaderView>
#include <QTreeView>
#include <QVBoxLayout>
#include <memory>

namespace {

constexpr int kNameColumn = 2;
constexpr int kCommentColumn = 3;

// A shown browser in a window of the given width, over rows of kind RGB
// numbered from 1 with these file names and comments.
class ShownBrowser {
public:
    ShownBrowser(int width, const QStringList& names, const QStringList& comments)
    {
        mWidget->resize(width, 300);
        auto* layout = new QVBoxLayout(mWidget);
        mView = new QTreeView(mWidget);
        layout->addWidget(mView);
        mView->setProperty("controlSignature", QStringLiteral("prfl"));
        mView->setProperty("controlNumber", 0);
        mView->setProperty("columnProperties",
                           QStringList {QStringLiteral("type"), QStringLiteral("prID"), QStringLiteral("name"),
                                        QStringLiteral("pcom")});
        mView->setProperty("columnTitles",
                           QStringList {QStringLiteral("Kind"), QStringLiteral("Number"), QStringLiteral("File name"),
                                        QStringLiteral("Comment")});
        mWindow = std::make_unique<CarbonWindow>(mWidget);
        mBrowser = std::make_unique<ProfileBrowser>(mWindow.get(), FourCharCode("prfl"), 0);
        mBrowser->FinishCreateSelf();
        auto list = std::make_shared<ProfileList>();
        for (int i = 0; i < names.size(); ++i) {
            ColorProfile* record = list->AddNewProfile();
            record->SetZanType(kZanTypeRGB);
            record->SetProfileID(uint32_t(i + 1));
            record->SetFileName(names[i]);
            record->SetComments(comments.value(i));
        }
        mWidget->show();
        ProcessPendingEvents();
        mBrowser->SetStorage(new ProfileBrowserStorage(list), true);
        mBrowser->Refresh();
        ProcessPendingEvents();
    }
    int Width(int column) const { return mView->header()->sectionSize(column); }
    // What the view itself asks for a cell: its text uncut.
    int Needs(int row, int column) const { return mView->sizeHintForIndex(mView->model()->index(row, column)).width(); }
    int Rows() const { return mView->model()->rowCount(); }
    bool Visible(int row) const
    {
        return mView->visualRect(mView->model()->index(row, 0)).intersects(mView->viewport()->rect());
    }

private:
    QWidget* mWidget = new QWidget; // the window's, once given
    QTreeView* mView = nullptr;
    std::unique_ptr<CarbonWindow> mWindow;
    std::unique_ptr<ProfileBrowser> mBrowser;
};

class ProfileBrowserTest : public ToolkitTest {};

TEST_F(ProfileBrowserTest, TheLongestFileNameIsNotCutWhereverItsRowIs)
{
    // Many short names, and the longest (in pixels, not in letters: W is
    // wide, i narrow) on the last row, far below the rows on screen.
    QStringList names;
    for (int i = 0; i < 200; ++i)
        names << QStringLiteral("iiiiiiiiiiiiiiiiiiiiiiii %1.icc").arg(i);
    names << QStringLiteral("WWWWWWWW Press proof, matt.icc");
    ShownBrowser browser(900, names, {});
    ASSERT_EQ(browser.Rows(), 201);
    int widest = 0;
    for (int row = 1; row < browser.Rows(); ++row) {
        if (browser.Needs(row, kNameColumn) > browser.Needs(widest, kNameColumn))
            widest = row;
    }
    EXPECT_FALSE(browser.Visible(widest)) << "the widest name is below the fold";
    EXPECT_GE(browser.Width(kNameColumn), browser.Needs(widest, kNameColumn));
}

// Sixty rows: a long file name on the first, and on the last, below the
// fold, the comment given.
std::unique_ptr<ShownBrowser> LongNameAndComment(const QString& comment)
{
    QStringList names(60, QStringLiteral("short.icc"));
    names[0] = QStringLiteral("A rather long file name for the press room, coated stock.icc");
    QStringList comments(60, QStringLiteral("Proof"));
    comments[59] = comment;
    return std::make_unique<ShownBrowser>(640, names, comments);
}

TEST_F(ProfileBrowserTest, TheNameColumnTakesTheRoomShortCommentsLeave)
{
    const auto browser = LongNameAndComment(QStringLiteral("Proof"));
    EXPECT_GT(browser->Width(kNameColumn), ProfileBrowser::kNameWidth);
    EXPECT_GE(browser->Width(kCommentColumn), browser->Needs(59, kCommentColumn));
}

TEST_F(ProfileBrowserTest, ACommentThatNeedsItsWholeColumnKeepsIt)
{
    const auto browser = LongNameAndComment(
        QStringLiteral("A comment that takes every pixel of its column and then a good many more besides"));
    EXPECT_EQ(browser->Width(kNameColumn), ProfileBrowser::kNameWidth);
}

} // namespace
