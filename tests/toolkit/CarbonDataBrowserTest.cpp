// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToolkitTestSupport.h"

#include "toolkit/CarbonTextBrowser.h"
#include "toolkit/CarbonTextBrowserStorage.h"
#include "toolkit/CarbonWindow.h"

#include <QSettings>
#include <QTest>
#include <QTreeView>
#include <memory>
#include <string>
#include <vector>

namespace {

// Exercises data browser lists from three sides: the commands a list sends to its window, the rows
// a storage adds and frees, and the sorting and column widths of the Qt view. Windows and storages
// append to one shared log, so tests can compare whole sequences and not just end results. A test
// usually hands a storage to a browser and calls Refresh, which asks the storage to fill the list,
// then clears the log before the step it studies. Browsers run FinishCreateSelf before they are
// given a storage.
const uint32_t kText = FourCharCode("text");
const uint32_t kName = FourCharCode("name");
const uint32_t kNumber = FourCharCode("prID");

// What happened, in order, across windows and storages.
std::vector<std::string> gLog;

// Turns a command into its four characters, so the log holds readable entries such as TBdl.
std::string CommandName(uint32_t command) { return FourCharCodeToString(command).toStdString(); }

class ListsWindow final : public CarbonWindow {
public:
    ListsWindow() : CarbonWindow(TestUiBundle(), QStringLiteral("CarbonDataBrowserTest"), QStringLiteral("ListsWindow"))
    {
    }
    bool HandleCommand(uint32_t command) override
    {
        gLog.push_back(CommandName(command));
        return true;
    }
};

// Text rows that log who frees them. The storage's name tells which storage
// a removal reached; the row's text, which storage made the row.
class NamedStorage final : public CarbonTextBrowserStorage {
public:
    // With selectFirst the storage selects its first row while it is still filling the list, which
    // tests selection inside Refresh.
    NamedStorage(std::string name, QStringList texts, bool selectFirst = false)
        : mName(std::move(name)), mTexts(std::move(texts)), mSelectFirst(selectFirst)
    {
    }
    ~NamedStorage() override { gLog.push_back("~" + mName); }

    void SynchronizeOwner() override
    {
        gLog.push_back(mName + " adds rows");
        // The no-item value means no row has been added yet; with an empty text list it stays so
        // and nothing is selected.
        DataBrowserItemID first = kDataBrowserNoItem;
        for (const QString& text : mTexts) {
            const DataBrowserItemID item = AddText(text);
            if (first == kDataBrowserNoItem)
                first = item;
        }
        if (mSelectFirst && first != kDataBrowserNoItem)
            mOwner->SetSelectedItem(first);
    }
    void RemoveItem(DataBrowserItemID item) override
    {
        // The text has to be read before the base class frees the row, since the identifier is of
        // no use afterwards. A row without text is logged as a question mark.
        gLog.push_back(mName + " frees " + GetString(item, kText).value_or("?").toStdString());
        CarbonTextBrowserStorage::RemoveItem(item);
    }

private:
    std::string mName;
    QStringList mTexts;
    bool mSelectFirst;
};

// Rows with a name and a number, sorted by the number's value in the number
// column: the sort must come from Compare, not from the cell texts.
struct Record {
    QString name;
    QString number;
};

// Item identifiers are the addresses of the records in mRecords. The vector must therefore not
// grow or be replaced once rows are in the list, or the identifiers would point at freed memory.
class RecordStorage final : public CarbonDataBrowserStorage {
public:
    explicit RecordStorage(std::vector<Record> records) : mRecords(std::move(records)) {}
    void SynchronizeOwner() override
    {
        for (Record& record : mRecords)
            mOwner->AddItem(reinterpret_cast<DataBrowserItemID>(&record));
    }
    std::optional<QString> GetString(DataBrowserItemID item, DataBrowserPropertyID property) override
    {
        const auto* record = reinterpret_cast<const Record*>(item);
        if (property == kName)
            return record->name;
        if (property == kNumber)
            return record->number;
        // No value, rather than an empty string, marks a property this storage does not know.
        return std::nullopt;
    }
    // The vector owns the records, so removing a row has nothing to free.
    void RemoveItem(DataBrowserItemID) override {}

private:
    std::vector<Record> mRecords;
};

class RecordBrowser final : public CarbonDataBrowser {
public:
    using CarbonDataBrowser::CarbonDataBrowser;
    uint32_t GetColumnType(DataBrowserPropertyID property) override
    {
        // Any other column gets type 0, which leaves its cells without data.
        return property == kName || property == kNumber ? kDataBrowserTextType : 0;
    }
    void ItemSelected(DataBrowserItemID) override {}
    void ItemDeselected(DataBrowserItemID) override {}
    void ItemDoubleClicked(DataBrowserItemID) override {}
    void ItemDeleted(DataBrowserItemID item) override
    {
        if (mStorage)
            mStorage->RemoveItem(item);
    }
    bool HasComparisonCallback() override { return true; }
    bool Compare(DataBrowserItemID a, DataBrowserItemID b, DataBrowserPropertyID property) override
    {
        const auto first = GetString(a, property);
        const auto second = GetString(b, property);
        // Missing text on either side gives false both ways round, so neither row sorts before the
        // other.
        if (!first || !second)
            return false;
        // Only the number column compares by value, putting 9 before 10; as text 10 would come
        // first because 1 sorts before 9.
        const uint32_t numeric = property == kNumber ? uint32_t(kCompareNumerically) : 0u;
        return CompareStrings(*first, *second, numeric | kCompareLocalized | kCompareCaseInsensitive) < 0;
    }
    void LoadPreferences() override {}
    bool SavePreferences() override { return true; }
};

// The texts of one column, top to bottom as shown.
QStringList ShownColumn(QTreeView* view, int column)
{
    QStringList texts;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        texts.append(view->model()->index(row, column).data().toString());
    return texts;
}

class CarbonDataBrowserTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        // The log is global and would otherwise carry entries from an earlier test.
        gLog.clear();
        mWindow = std::make_unique<ListsWindow>();
        // The window is shown so that the list has a real layout for mouse positions and column
        // widths.
        mWindow->GetWindowRef()->show();
        mBrowser = std::make_unique<CarbonTextBrowser>(mWindow.get(), FourCharCode("rend"), 0);
        mBrowser->FinishCreateSelf();
    }
    void TearDown() override
    {
        mBrowser.reset();
        mWindow.reset();
        ToolkitTest::TearDown();
    }
    QTreeView* View() const { return mBrowser->GetView(); }
    // Given in viewport coordinates, which is why the tests send their mouse events to the
    // viewport and not to the view.
    QPoint RowCentre(int row) const { return View()->visualRect(View()->model()->index(row, 0)).center(); }

    std::unique_ptr<ListsWindow> mWindow;
    std::unique_ptr<CarbonTextBrowser> mBrowser;
};

TEST_F(CarbonDataBrowserTest, ColumnsComeFromTheInterfaceFile)
{
    ASSERT_NE(View(), nullptr);
    ASSERT_EQ(View()->model()->columnCount(), 1);
    EXPECT_EQ(View()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Printer"));
}

TEST_F(CarbonDataBrowserTest, NewStorageIsSetBeforeTheOldRowsGo)
{
    // Passing true hands the storage to the browser, which deletes it when it is replaced or when
    // the browser itself goes.
    mBrowser->SetStorage(new NamedStorage("A", {QStringLiteral("abc"), QStringLiteral("ABD"), QStringLiteral("x")}),
                         true);
    mBrowser->Refresh();
    ASSERT_EQ(mBrowser->CountItems(kDataBrowserItemAnyState), 3u);
    gLog.clear();

    mBrowser->SetStorage(new NamedStorage("B", {QStringLiteral("y")}), true);
    // Replacing the storage deletes A at once, but its three rows stay in the list until Refresh.
    EXPECT_EQ(gLog, (std::vector<std::string> {"~A"}));
    mBrowser->Refresh();

    // A's rows are freed by B, from their own data, each once, after the
    // list dropped them; only then does B add its rows.
    const std::vector<std::string> expected = {"~A",          "TBdl", "B frees abc", "TBdl",
                                               "B frees ABD", "TBdl", "B frees x",   "B adds rows"};
    EXPECT_EQ(gLog, expected);
    EXPECT_EQ(ShownColumn(View(), 0), QStringList {QStringLiteral("y")});
}

TEST_F(CarbonDataBrowserTest, DestroyingTheBrowserFreesEveryRowThenTheStorageWithoutANotice)
{
    // One row is selected, so a deselection notice would be possible; the log must show that none
    // is sent.
    mBrowser->SetStorage(new NamedStorage("A", {QStringLiteral("one"), QStringLiteral("two")}, true), true);
    mBrowser->Refresh();
    ASSERT_EQ(mBrowser->CountSelectedItems(), 1u);
    gLog.clear();
    mBrowser.reset();
    // No 'TBdl' or 'TBus': the window may be going too.
    EXPECT_EQ(gLog, (std::vector<std::string> {"A frees one", "A frees two", "~A"}));
}

// A window whose list is a member: the list goes after the window's own
// destructor has run, so no command may reach the window then.
class OwningWindow final : public CarbonWindow {
public:
    OwningWindow()
        : CarbonWindow(TestUiBundle(), QStringLiteral("CarbonDataBrowserTest"), QStringLiteral("ListsWindow")),
          mList(std::make_unique<CarbonTextBrowser>(this, FourCharCode("rend"), 0))
    {
        mList->FinishCreateSelf();
        mList->SetStorage(new NamedStorage("W", {QStringLiteral("one")}, true), true);
        mList->Refresh();
    }
    // Members are destroyed after this body, so mList goes while mGone is already true. Being
    // declared before mList, mGone is still there to be read.
    ~OwningWindow() override { mGone = true; }
    bool HandleCommand(uint32_t command) override
    {
        // A command sent during the member's destruction would still reach this override and be
        // logged with the word late.
        gLog.push_back((mGone ? "late " : "") + CommandName(command));
        return true;
    }

private:
    bool mGone = false;
    std::unique_ptr<CarbonTextBrowser> mList;
};

TEST_F(CarbonDataBrowserTest, AWindowGoingWithItsListHearsNothingFromIt)
{
    auto window = std::make_unique<OwningWindow>();
    gLog.clear();
    window.reset();
    EXPECT_EQ(gLog, (std::vector<std::string> {"W frees one", "~W"}));
}

TEST_F(CarbonDataBrowserTest, SelectionDuringRefreshIsReportedBeforeRefreshReturns)
{
    mBrowser->SetStorage(new NamedStorage("A", {QStringLiteral("first"), QStringLiteral("second")}, true), true);
    mBrowser->Refresh();
    EXPECT_EQ(gLog, (std::vector<std::string> {"A adds rows", "TBsl"}));
    ASSERT_EQ(mBrowser->CountSelectedItems(), 1u);
    EXPECT_EQ(mBrowser->GetString(mBrowser->GetSelectedItem(), kText), QStringLiteral("first"));
}

TEST_F(CarbonDataBrowserTest, UserSelectionAndDoubleClickSendTheirCommands)
{
    mBrowser->SetStorage(new NamedStorage("A", {QStringLiteral("alpha"), QStringLiteral("beta")}), true);
    mBrowser->Refresh();
    gLog.clear();

    // The first click gives TBsl, the second TBus and then TBsl. The double-click lands on a row
    // already selected, so it adds only TBdc.
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, RowCentre(0));
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, RowCentre(1));
    QTest::mouseDClick(View()->viewport(), Qt::LeftButton, {}, RowCentre(1));
    // The old row is deselected before the new one is selected.
    const std::vector<std::string> expected = {"TBsl", "TBus", "TBsl", "TBdc"};
    EXPECT_EQ(gLog, expected);
    EXPECT_EQ(mBrowser->GetString(mBrowser->GetSelectedItem(), kText), QStringLiteral("beta"));
}

TEST_F(CarbonDataBrowserTest, RemovingTheSelectedRowDeselectsItFirst)
{
    mBrowser->SetStorage(new NamedStorage("A", {QStringLiteral("alpha"), QStringLiteral("beta")}, true), true);
    mBrowser->Refresh();
    gLog.clear();

    mBrowser->RemoveSelectedItem();
    // The storage frees the row last, so its text is still readable while the window handles both
    // commands.
    EXPECT_EQ(gLog, (std::vector<std::string> {"TBus", "TBdl", "A frees alpha"}));
    EXPECT_EQ(mBrowser->CountItems(kDataBrowserItemAnyState), 1u);
    EXPECT_EQ(mBrowser->CountSelectedItems(), 0u);
}

TEST_F(CarbonDataBrowserTest, UnselectAll)
{
    mBrowser->SetStorage(new NamedStorage("A", {QStringLiteral("alpha")}), true);
    mBrowser->Refresh();
    gLog.clear();

    mBrowser->UnselectAll();
    EXPECT_TRUE(gLog.empty()) << "nothing was selected, so nothing is reported";

    mBrowser->SetSelectedItem(mBrowser->GetModel()->ItemAt(0));
    mBrowser->UnselectAll();
    EXPECT_EQ(gLog, (std::vector<std::string> {"TBsl", "TBus"}));
    EXPECT_EQ(mBrowser->CountSelectedItems(), 0u);
}

TEST_F(CarbonDataBrowserTest, TextRowsSortCaseInsensitively)
{
    // Added out of order; ignoring case, abc comes before ABD because c precedes d, and b follows
    // both.
    mBrowser->SetStorage(new NamedStorage("A", {QStringLiteral("ABD"), QStringLiteral("b"), QStringLiteral("abc")}),
                         true);
    mBrowser->Refresh();
    EXPECT_EQ(ShownColumn(View(), 0),
              (QStringList {QStringLiteral("abc"), QStringLiteral("ABD"), QStringLiteral("b")}));

    // Equal names: neither sorts before the other.
    const DataBrowserItemID same1 = CarbonTextBrowserStorage::CreateItem(QStringLiteral("Same"));
    const DataBrowserItemID same2 = CarbonTextBrowserStorage::CreateItem(QStringLiteral("same"));
    EXPECT_FALSE(mBrowser->Compare(same1, same2, kText));
    EXPECT_FALSE(mBrowser->Compare(same2, same1, kText));
    // A property the storage has no text for never sorts first.
    EXPECT_FALSE(mBrowser->Compare(same1, same2, kName));
    EXPECT_EQ(mBrowser->GetString(same1, kName), std::nullopt);
    // These rows never entered the list, so the test has to free them itself.
    mBrowser->GetStorage()->RemoveItem(same1);
    mBrowser->GetStorage()->RemoveItem(same2);
}

TEST_F(CarbonDataBrowserTest, LocalisedComparisonFollowsTheUsersLocaleAsItChanges)
{
    // German sorts "ä" with "a"; Swedish after "z".
    const QString umlaut = QString::fromUtf8("ä");
    const QString zed = QStringLiteral("z");
    const uint32_t localised = kCompareLocalized | kCompareCaseInsensitive;
    // Holds the current default locale for restoring below; setDefault acts on the whole process
    // and would reach later tests.
    const QLocale before;
    // The switch there and back fails if the comparison keeps rules from a locale set earlier.
    const struct {
        const char* name;
        QLocale locale;
        bool umlautFirst;
    } kCases[] = {
        {"German", QLocale(QLocale::German, QLocale::Germany), true},
        {"Swedish", QLocale(QLocale::Swedish, QLocale::Sweden), false},
        {"German again", QLocale(QLocale::German, QLocale::Germany), true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        QLocale::setDefault(c.locale);
        EXPECT_EQ(CarbonDataBrowser::CompareStrings(umlaut, zed, localised) < 0, c.umlautFirst);
    }
    QLocale::setDefault(before);
}

TEST_F(CarbonDataBrowserTest, SortingGoesThroughCompare)
{
    RecordBrowser records(mWindow.get(), FourCharCode("prfl"), 0);
    records.FinishCreateSelf();
    records.SetStorage(new RecordStorage({{QStringLiteral("ten"), QStringLiteral("10")},
                                          {QStringLiteral("two"), QStringLiteral("2")},
                                          {QStringLiteral("nine"), QStringLiteral("9")}}),
                       true);
    // Fills the list directly; it is still empty, so there are no old rows for Refresh to remove.
    records.GetStorage()->SynchronizeOwner();
    QTreeView* view = records.GetView();

    // Sorted as text the order would be 10, 2, 9, so 2, 9, 10 shows that Compare decided.
    view->sortByColumn(1, Qt::AscendingOrder);
    EXPECT_EQ(ShownColumn(view, 1), (QStringList {QStringLiteral("2"), QStringLiteral("9"), QStringLiteral("10")}));
    view->sortByColumn(1, Qt::DescendingOrder);
    EXPECT_EQ(ShownColumn(view, 1), (QStringList {QStringLiteral("10"), QStringLiteral("9"), QStringLiteral("2")}));
    view->sortByColumn(0, Qt::AscendingOrder);
    EXPECT_EQ(ShownColumn(view, 0),
              (QStringList {QStringLiteral("nine"), QStringLiteral("ten"), QStringLiteral("two")}));
    // A column whose type is not text shows nothing.
    EXPECT_FALSE(view->model()->index(0, 2).data().isValid());
}

TEST_F(CarbonDataBrowserTest, CellsArePlainText)
{
    mBrowser->SetStorage(new NamedStorage("A", {QStringLiteral("<b>Printer</b> &amp; co")}), true);
    mBrowser->Refresh();
    EXPECT_EQ(ShownColumn(View(), 0), QStringList {QStringLiteral("<b>Printer</b> &amp; co")});
    // Qt tooltips render text that looks like markup, so a cell's text must not be offered as one.
    EXPECT_FALSE(View()->model()->index(0, 0).data(Qt::ToolTipRole).isValid());
}

TEST_F(CarbonDataBrowserTest, RowIdentifiersAreNeverZeroOrRepeated)
{
    NamedStorage* storage = new NamedStorage("A", {});
    mBrowser->SetStorage(storage, true);
    const DataBrowserItemID item = CarbonTextBrowserStorage::CreateItem(QStringLiteral("once"));
    EXPECT_EQ(mBrowser->AddItem(item), kNoErr);
    // A repeated identifier and the no-item value are both refused, and the count of 1 shows that
    // neither left a row behind.
    EXPECT_NE(mBrowser->AddItem(item), kNoErr);
    EXPECT_NE(mBrowser->AddItem(kDataBrowserNoItem), kNoErr);
    EXPECT_EQ(mBrowser->CountItems(kDataBrowserItemAnyState), 1u);
    EXPECT_EQ(mBrowser->RemoveItem(item), kNoErr);
    EXPECT_EQ(mBrowser->RemoveItem(item), kDataBrowserItemNotFound);
}

TEST_F(CarbonDataBrowserTest, ColumnWidthsAreKeptInThePreferences)
{
    RecordBrowser records(mWindow.get(), FourCharCode("prfl"), 0);
    records.FinishCreateSelf();
    const QString key = QStringLiteral("TestListNameWidth");
    records.SetColumnWidthFromPrefs(kName, key, 120);
    EXPECT_EQ(records.GetColumnWidth(kName), 120) << "no stored width: the default";

    CarbonControlPreferences::OpenSettings(records.GetApplicationID())->setValue(key, 200);
    // The stored 200 now wins over the default of 120.
    records.SetColumnWidthFromPrefs(kName, key, 120);
    EXPECT_EQ(records.GetColumnWidth(kName), 200);

    records.SetColumnWidth(kName, 150);
    // Saves the current width, 150, over the stored 200; WritePrefs then puts it where the
    // separate settings object can read it.
    records.SaveColumnWithToPrefs(kName, key);
    ASSERT_TRUE(records.WritePrefs());
    EXPECT_EQ(CarbonControlPreferences::OpenSettings(records.GetApplicationID())->value(key).toInt(), 150);
}

TEST_F(CarbonDataBrowserTest, LastColumnFillsTheList)
{
    // The list has one column, which therefore takes the viewport's whole width.
    EXPECT_EQ(mBrowser->GetColumnWidth(kText), View()->viewport()->width());
}

TEST_F(CarbonDataBrowserTest, WithoutAStorageTheListOnlyEmpties)
{
    mBrowser->SetStorage(new NamedStorage("A", {QStringLiteral("left")}), true);
    mBrowser->Refresh();
    gLog.clear();
    mBrowser->SetStorage(nullptr, false);
    // The identifier has to be fetched before Refresh empties the list, since the row is freed by
    // hand below.
    const DataBrowserItemID orphan = mBrowser->GetModel()->ItemAt(0);
    mBrowser->Refresh();
    EXPECT_EQ(mBrowser->CountItems(kDataBrowserItemAnyState), 0u);
    // The list reports the removal, but no entry says frees: without a storage nobody releases the
    // row's memory.
    EXPECT_EQ(gLog, (std::vector<std::string> {"~A", "TBdl"}));
    EXPECT_EQ(mBrowser->GetString(orphan, kText), std::nullopt);
    gLog.clear();
    // The qualified call goes past the logging override and straight to the base class, which does
    // the actual freeing.
    NamedStorage("cleanup", {}).CarbonTextBrowserStorage::RemoveItem(orphan);
}

} // namespace
