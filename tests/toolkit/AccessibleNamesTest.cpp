// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToolkitTestSupport.h"

#include "toolkit/AccessibleNames.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

QString Heard(QObject* object)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    return accessible ? accessible->text(QAccessible::Name) : QStringLiteral("<none>");
}

class AccessibleNamesTest : public ToolkitTest {};

} // namespace

TEST_F(AccessibleNamesTest, MnemonicsLeaveTheText)
{
    // A single letter in ASCII or full-width parentheses goes together with the space before it,
    // also when a colon or an ellipsis follows. Elsewhere a single & is dropped and && becomes &,
    // so "Black && White (&B)" gives "Black & White". "(&&)" and "(&AB)" keep their parentheses
    // because they do not hold exactly one marked letter. A & at the very end goes, but the space
    // before it stays.
    const struct {
        const char* text;
        const char* heard;
    } kCases[] = {
        {"アドレス(&A):", "アドレス:"},    {"プロファイルを追加(&A)…", "プロファイルを追加…"},
        {"ヘルプ（&H）", "ヘルプ"},        {"Save (&S)", "Save"},
        {"&Add Profile…", "Add Profile…"}, {"Black && White (&B)", "Black & White"},
        {"(&&) stays", "(&) stays"},       {"(&AB) is no mnemonic form", "(AB) is no mnemonic form"},
        {"No marks", "No marks"},          {"Ends on &", "Ends on "},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MnemonicFreeText(QString::fromUtf8(c.text)), QString::fromUtf8(c.heard));
    }
}

// Every widget that takes its name from a label, as a screen reader reads it.
TEST_F(AccessibleNamesTest, WidgetsNamedByLabelsAreHeardWithoutTheLetter)
{
    InstallMnemonicFreeNames();
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* form = new QFormLayout;
    auto* field = new QLineEdit;
    auto* label = new QLabel(QStringLiteral("アドレス(&A):"));
    // The line edit has no name of its own and takes the label's through this link. Adding the row
    // with a ready-made label does not set the buddy.
    label->setBuddy(field);
    form->addRow(label, field);
    layout->addLayout(form);
    auto* button = new QPushButton(QStringLiteral("プロファイルを追加(&A)…"));
    auto* check = new QCheckBox(QStringLiteral("RGB ソース(&R)"));
    auto* group = new QGroupBox(QStringLiteral("プリンタ側の設定(&P)"));
    auto* tabs = new QTabBar;
    tabs->addTab(QStringLiteral("ネットワーク(&N)"));
    auto* english = new QPushButton(QStringLiteral("&Refresh"));
    auto* own = new QPushButton(QStringLiteral("削除(&D)"));
    // Set by hand on a button whose text does carry a mnemonic, to show that the clean-up does not
    // overwrite it.
    own->setAccessibleName(QStringLiteral("Delete RGB source 3"));
    // The casts give the list one element type; it could not be deduced from different pointer
    // types. Adding the widgets to the layout makes the dialog their parent, which deletes them at
    // the end.
    for (QWidget* widget : {static_cast<QWidget*>(button), static_cast<QWidget*>(check), static_cast<QWidget*>(group),
                            static_cast<QWidget*>(tabs), static_cast<QWidget*>(english), static_cast<QWidget*>(own)})
        layout->addWidget(widget);
    ASSERT_TRUE(ShowAndActivate(&dialog));

    EXPECT_EQ(Heard(field), QStringLiteral("アドレス:"));
    EXPECT_EQ(Heard(label), QStringLiteral("アドレス:"));
    EXPECT_EQ(Heard(button), QStringLiteral("プロファイルを追加…"));
    EXPECT_EQ(Heard(check), QStringLiteral("RGB ソース"));
    EXPECT_EQ(Heard(group), QStringLiteral("プリンタ側の設定"));
    QStringList tabNames;
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(tabs);
    // The tab bar can have children besides its tabs, such as scroll buttons, so they are picked
    // by role. Without an interface the list stays empty and the comparison below fails.
    for (int i = 0; bar && i < bar->childCount(); ++i) {
        if (bar->child(i)->role() == QAccessible::PageTab)
            tabNames << bar->child(i)->text(QAccessible::Name);
    }
    EXPECT_EQ(tabNames, QStringList {QStringLiteral("ネットワーク")});
    EXPECT_EQ(Heard(english), QStringLiteral("Refresh")) << "Qt's own stripping is enough here";
    EXPECT_EQ(english->accessibleName(), QString()) << "and the name is left to Qt";
    EXPECT_EQ(Heard(own), QStringLiteral("Delete RGB source 3")) << "a name the program set stays";

    // The name follows the label as it changes, also back to one Qt names.
    button->setText(QStringLiteral("削除(&D)"));
    // repaint() paints at once, without waiting for the event loop, so the name read next is the
    // one after the new text was painted.
    button->repaint();
    EXPECT_EQ(Heard(button), QStringLiteral("削除"));
    // Moves from a text that needs the clean-up to one that Qt strips itself; the earlier name
    // "削除" must not linger.
    button->setText(QStringLiteral("&Delete"));
    button->repaint();
    EXPECT_EQ(Heard(button), QStringLiteral("Delete"));
    // Here the label changes and the field is asked: its name has to follow through the buddy
    // link.
    label->setText(QStringLiteral("ホスト(&H):"));
    label->repaint();
    EXPECT_EQ(Heard(field), QStringLiteral("ホスト:"));
}

// Menu items read as the menu shows them, keep their key and act when pressed.
TEST_F(AccessibleNamesTest, MenuItemsAreHeardWithoutTheLetter)
{
    InstallMnemonicFreeNames();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* bar = new QMenuBar;
    layout->setMenuBar(bar);
    QMenu* file = bar->addMenu(QStringLiteral("ファイル(&F)"));
    QAction* edit = file->addAction(QStringLiteral("コメントを編集(&C)…"));
    edit->setShortcut(QKeySequence(Qt::Key_F2));
    // Counts runs rather than noting that one happened, so an action triggered twice would fail.
    int triggered = 0;
    QObject::connect(edit, &QAction::triggered, [&] { ++triggered; });
    file->addSeparator();
    file->addAction(QStringLiteral("&Refresh"));
    ASSERT_TRUE(ShowAndActivate(&window));

    QAccessibleInterface* top = QAccessible::queryAccessibleInterface(bar);
    // Fatal, because the next lines use the child without checking it for null.
    ASSERT_TRUE(top && top->childCount() == 1);
    QAccessibleInterface* fileItem = top->child(0);
    EXPECT_EQ(fileItem->text(QAccessible::Name), QStringLiteral("ファイル"));
    EXPECT_EQ(fileItem->role(), QAccessible::MenuItem);
    // Parent and child must agree in both directions, since assistive programs walk the tree up as
    // well as down.
    EXPECT_EQ(fileItem->parent(), top);
    ASSERT_EQ(fileItem->childCount(), 1) << "the menu hangs under its item";
    QAccessibleInterface* menu = fileItem->child(0);
    // Three children: the edit action, the separator and Refresh. The separator counts, which puts
    // Refresh at index 2.
    ASSERT_TRUE(menu && menu->childCount() == 3);
    QAccessibleInterface* editItem = menu->child(0);
    EXPECT_EQ(editItem->text(QAccessible::Name), QStringLiteral("コメントを編集…"));
    EXPECT_EQ(editItem->role(), QAccessible::MenuItem);
    EXPECT_EQ(menu->indexOfChild(editItem), 0);
    ASSERT_TRUE(editItem->actionInterface());
    // The expected key is the action's shortcut F2, not the mnemonic letter C from its text.
    EXPECT_EQ(editItem->actionInterface()->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
              QStringList {QKeySequence(Qt::Key_F2).toString(QKeySequence::NativeText)});
    EXPECT_EQ(editItem->actionInterface()->actionNames(), QStringList {QAccessibleActionInterface::pressAction()});
    // The count is read right after this call with no event loop in between, so the action has to
    // run inside it.
    editItem->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(triggered, 1);
    EXPECT_EQ(menu->child(1)->role(), QAccessible::Separator);
    EXPECT_EQ(menu->child(2)->text(QAccessible::Name), QStringLiteral("Refresh"));
    // Uses the interface fetched earlier, which must report the action's present state and not the
    // one from when it was created.
    edit->setEnabled(false);
    EXPECT_TRUE(editItem->state().disabled);
}
