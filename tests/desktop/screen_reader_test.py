# SPDX-License-Identifier: GPL-3.0-or-later
"""What a screen reader hears: the accessible tree of the real program read
through the AT-SPI registry on a session bus of our own, and an add carried
out through accessibility actions alone.

    screen_reader_test.py BINDIR en|ja

One language a run: the accessibility library keeps its first bus for the
process. The tests share one program and printer and run in their order
(a, b, c): the add comes after the first row was read. Skips (exit 77, with the reason) only where a tool is missing.
"""

import os
import re
import subprocess
import sys
import time
import unittest
import warnings

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_session import MissingTool, Session, find_icc, wait_until  # noqa: E402

BINDIR = None
pyatspi = None

# Kinds, file names and comments stored before the program starts; the
# first is the list's first row, sorted by kind.
SEED = [
    ("sRGB.icc", "rgb", "Office documents"),
    ("AdobeRGB1998.icc", "rgb", "Photo studio"),
]

TEXTS = {
    "en": {
        "printer": "Printer: Sim Two via TCP/IP ({address})",
        "free space": "Free space: ",
        "kind": "RGB source",
        "used": "1, used on the printer",
        "pages": "Numbers 1 to 12",
        "edit comment": "Edit Comment…",
        "delete": "Delete Profile",
        "choose": "Choose",
        "ok": "OK",
        "add": "Add Profile…",
        "delete button": "Delete",
        "cancel": "Cancel",
        "choose printer": "Choose Printer…",
        "chooser": "Choose a Printer",
    },
    # A Japanese label's mnemonic, "(&A)", is shown but not heard.
    "ja": {
        "printer": "プリンタ: Sim Two — TCP/IP 接続 ({address})",
        "free space": "空き容量: ",
        "kind": "RGB ソース",
        "used": "1, プリンタで使用中",
        "pages": "番号 1～12",
        "edit comment": "コメントを編集…",
        "delete": "プロファイルを削除",
        "choose": "選択",
        "ok": "OK",
        "add": "プロファイルを追加…",
        "delete button": "削除",
        "cancel": "キャンセル",
        "choose printer": "プリンタを選択…",
        "chooser": "プリンタを選択",
    },
}


# "(A)" or "（A）" left in a name by a label's "(&A)".
MNEMONIC_LETTER = re.compile(r"[(\uff08][A-Za-z0-9][)\uff09]")


def states(accessible):
    return accessible.getState()


def has(accessible, state):
    return states(accessible).contains(state)


def descendants(accessible, depth=0):
    """Every accessible below accessible, in tree order; menus' popups too."""
    if depth > 30:
        return
    try:
        count = accessible.childCount
    except Exception:
        return
    for index in range(count):
        try:
            child = accessible.getChildAtIndex(index)
        except Exception:
            continue
        if child is None:
            continue
        yield child
        yield from descendants(child, depth + 1)


def name_of(accessible):
    try:
        return accessible.name or ""
    except Exception:
        return ""


def label(accessible):
    try:
        return f"{accessible.getRoleName()} {accessible.name!r}"
    except Exception:
        return "<gone>"


def press(accessible):
    """The accessible's first action (Press, Click, Toggle), as a screen
    reader user triggers it. Buttons answer at once and click a moment
    later, so a dialog they open never holds up the call."""
    actions = accessible.queryAction()
    for index in range(actions.nActions):
        if actions.getName(index) in ("Press", "press", "click", "Click", "Toggle", "toggle"):
            return actions.doAction(index)
    return actions.doAction(0)


class ScreenReaderTest(unittest.TestCase):
    language = "en"

    @classmethod
    def setUpClass(cls):
        global pyatspi
        seed = [(find_icc(name), kind, comment) for name, kind, comment in SEED]
        try:
            cls.session = Session(BINDIR, cls.language, accessibility=True, seed=seed).start()
        except MissingTool as missing:
            raise unittest.SkipTest(str(missing))
        try:
            import pyatspi as module

            pyatspi = module
            cls.texts = TEXTS[cls.language]
            cls.session.write_preferences()
            cls.session.start_tessel()
            cls.session.await_window("Sim Two")
            cls.application = wait_until(cls.find_application, what="tessel on the accessibility bus")
        except BaseException:
            cls.session.close()
            raise

    @classmethod
    def tearDownClass(cls):
        try:
            cls.session.quit_tessel()
        finally:
            cls.session.close()

    # --- finding things -----------------------------------------------------

    @staticmethod
    def find_application():
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            if app is not None and app.name == "tessel":
                return app
        return None

    def windows(self):
        return [self.application.getChildAtIndex(i) for i in range(self.application.childCount)]

    def window(self, role_names, contains="", timeout=20.0):
        """The top-level window of one of role_names whose name contains contains."""

        def found():
            for window in self.windows():
                try:
                    if window.getRoleName() in role_names and contains in window.name and has(
                        window, pyatspi.STATE_SHOWING
                    ):
                        return window
                except Exception:
                    continue
            return None

        return wait_until(found, timeout, what=f"a window ({'/'.join(role_names)}) named like {contains!r}")

    def find(self, root, role, name=None, predicate=None, timeout=10.0):
        def found():
            for accessible in descendants(root):
                try:
                    if accessible.getRoleName() != role:
                        continue
                    if name is not None and accessible.name != name:
                        continue
                    if predicate and not predicate(accessible):
                        continue
                    return accessible
                except Exception:
                    continue
            return None

        return wait_until(found, timeout, what=f"{role} {name!r}")

    def main_window(self):
        return self.window(("frame",), "Sim Two")

    # --- checks -------------------------------------------------------------

    def assert_focusable_controls_named(self, root, where):
        """Every control a person can Tab to has a role and a name. Table
        cells are named by their text and column; an empty comment is no fault."""
        unnamed = []
        for accessible in descendants(root):
            try:
                if not has(accessible, pyatspi.STATE_FOCUSABLE) or not has(accessible, pyatspi.STATE_SHOWING):
                    continue
                role = accessible.getRole()
                if role == pyatspi.ROLE_TABLE_CELL:
                    continue
                if role in (pyatspi.ROLE_UNKNOWN, pyatspi.ROLE_INVALID) or not accessible.name.strip():
                    unnamed.append(label(accessible))
            except Exception:
                continue
        self.assertEqual(unnamed, [], f"{where}: focusable controls without a role or a name")
        lettered = [label(a) for a in descendants(root) if MNEMONIC_LETTER.search(name_of(a))]
        self.assertEqual(lettered, [], f"{where}: names that say a mnemonic's letter")

    def rows(self, tree):
        """The list's rows as tuples of their cells' texts."""
        cells = [c for c in descendants(tree) if c.getRole() == pyatspi.ROLE_TABLE_CELL]
        table = tree.queryTable()
        columns = table.nColumns
        return [tuple(cell.name for cell in cells[i : i + columns]) for i in range(0, len(cells), columns)]

    # --- the tests ----------------------------------------------------------

    def test_a_main_window_reads_values_rows_and_menus(self):
        main = self.main_window()
        self.assert_focusable_controls_named(main, "main window")

        printer = self.find(main, "label", self.texts["printer"].format(address=self.session.address))
        self.assertTrue(printer.description, "what the printer line is goes in its description")
        space = self.find(main, "label", predicate=lambda a: a.name.startswith(self.texts["free space"]))
        self.assertRegex(space.name, r"\d+\.\d\d [GMK]B$")

        tree = self.find(main, "tree")
        rows = self.rows(tree)
        self.assertEqual(rows[0], (self.texts["kind"], "1", "sRGB.icc", "Office documents"))

        # Selected through the accessible list, as a screen reader does.
        tree.queryTable().addRowSelection(0)
        first = wait_until(
            lambda: [c for c in descendants(tree) if c.getRole() == pyatspi.ROLE_TABLE_CELL][0],
            what="the first cell",
        )
        wait_until(lambda: has(first, pyatspi.STATE_SELECTED), what="the first row reported selected")

        # Editing the comment and Delete: named menu items with keys of their own.
        for name, key in ((self.texts["edit comment"], "F2"), (self.texts["delete"], "Del")):
            item = self.find(main, "menu item", name)
            binding = item.queryAction().getKeyBinding(0)
            self.assertIn(key, binding, f"{name} is reachable by keyboard")

    def test_b_an_add_through_accessibility_actions_alone(self):
        main = self.main_window()
        press(self.find(main, "push button", self.texts["add"]))

        chooser = self.window(("dialog", "file chooser"))
        self.assert_focusable_controls_named(chooser, "file chooser")
        field = self.find(
            chooser,
            "text",
            predicate=lambda a: has(a, pyatspi.STATE_EDITABLE) and has(a, pyatspi.STATE_SHOWING),
        )
        field.queryEditableText().setTextContents(find_icc("Rec709.icc"))
        press(self.find(chooser, "push button", self.texts["choose"], predicate=lambda a: has(a, pyatspi.STATE_ENABLED)))

        dialog = wait_until(lambda: self.edit_dialog(), what="the edit dialog")
        self.assert_focusable_controls_named(dialog, "edit dialog")

        # Number 1 and 2 are used; the lowest free one is chosen.
        # Checkable buttons read as check boxes.
        used = self.find(dialog, "check box", self.texts["used"])
        self.assertFalse(has(used, pyatspi.STATE_CHECKED))
        chosen = self.find(dialog, "check box", "3")
        self.assertTrue(has(chosen, pyatspi.STATE_CHECKED), "the chosen number reads as checked")
        self.find(dialog, "scroll bar", self.texts["pages"])

        comment = self.find(dialog, "text", predicate=lambda a: has(a, pyatspi.STATE_EDITABLE))
        comment.queryEditableText().setTextContents("Added by screen reader")
        press(self.find(dialog, "push button", self.texts["ok"]))

        tree = self.find(self.main_window(), "tree")
        wait_until(
            lambda: any(row[-1] == "Added by screen reader" for row in self.rows(tree)),
            timeout=30,
            what="the new row in the accessible list",
        )
        self.assertIn("Added by screen reader", self.session.ctl("list"))

    def test_d_the_printer_chooser_names_its_controls(self):
        press(self.find(self.main_window(), "push button", self.texts["choose printer"]))
        chooser = self.window(("dialog",), self.texts["chooser"])
        self.assert_focusable_controls_named(chooser, "printer chooser")
        address = self.find(chooser, "text", predicate=lambda a: has(a, pyatspi.STATE_EDITABLE))
        # The field is found as soon as the dialog is on the bus; the window
        # manager hands it the keyboard a moment later.
        wait_until(lambda: has(address, pyatspi.STATE_FOCUSED), what="the address field to have the keyboard")
        press(self.find(chooser, "push button", self.texts["cancel"]))
        wait_until(lambda: not has(chooser, pyatspi.STATE_SHOWING), what="the chooser closed")

    def test_e_the_progress_window_is_announced_with_its_text(self):
        # A printer that answers slowly: the chooser's checks show the progress window.
        slow = self.session.start_simulator("--slow-bytes", "15")
        press(self.find(self.main_window(), "push button", self.texts["choose printer"]))
        chooser = self.window(("dialog",), self.texts["chooser"])
        # Set through the bus, as a screen reader or an automation tool
        # does: Choose comes on as it does for typed text.
        address = self.find(chooser, "text", predicate=lambda a: has(a, pyatspi.STATE_EDITABLE))
        choose = self.find(chooser, "push button", self.texts["choose"])
        address.queryEditableText().setTextContents("")
        wait_until(lambda: not has(choose, pyatspi.STATE_ENABLED), what="Choose off with the address emptied over the bus")
        address.queryEditableText().setTextContents(slow)
        wait_until(lambda: has(choose, pyatspi.STATE_ENABLED), what="Choose enabled by the address set over the bus")
        press(choose)
        progress = wait_until(self.progress_window, timeout=20, what="the progress window")
        self.assertNotIn("Tessel", progress.name, "announced by what it does")
        # The name follows the text as the checks go on.
        wait_until(
            lambda: progress.name
            in [a.name for a in descendants(progress) if a.getRole() == pyatspi.ROLE_LABEL and a.name.strip()],
            what="the progress window named by its text",
        )
        buttons = [a for a in descendants(progress) if a.getRole() == pyatspi.ROLE_PUSH_BUTTON]
        self.assertTrue(all(b.name.strip() for b in buttons), [label(b) for b in buttons])
        self.window(("frame",), slow, timeout=120)

    def progress_window(self):
        for window in self.windows():
            try:
                if window.getRoleName() == "dialog" and has(window, pyatspi.STATE_SHOWING):
                    if any(a.getRole() == pyatspi.ROLE_PROGRESS_BAR for a in descendants(window)):
                        return window
            except Exception:
                continue
        return None

    def edit_dialog(self):
        for window in self.windows():
            try:
                if window.getRoleName() == "dialog" and has(window, pyatspi.STATE_SHOWING):
                    if any(a.getRoleName() == "scroll bar" for a in descendants(window)):
                        return window
            except Exception:
                continue
        return None

    def test_c_an_alert_is_announced_with_its_text_and_named_buttons(self):
        main = self.main_window()
        tree = self.find(main, "tree")
        tree.queryTable().addRowSelection(0)
        delete = self.find(main, "push button", self.texts["delete button"], predicate=lambda a: has(a, pyatspi.STATE_ENABLED))
        press(delete)
        alert = self.window(("alert",))
        # Announced by what it says, not by the program's name in its title.
        heard = alert.name + "\n" + alert.description
        shown = [a.name for a in descendants(alert) if a.getRole() == pyatspi.ROLE_LABEL and a.name.strip()]
        self.assertTrue(shown)
        for text in shown:
            self.assertIn(text, heard, "each text of the alert reads through the bus")
        buttons = [a for a in descendants(alert) if a.getRole() == pyatspi.ROLE_PUSH_BUTTON]
        self.assertTrue(buttons and all(b.name.strip() for b in buttons), [label(b) for b in buttons])
        press(self.find(alert, "push button", self.texts["cancel"]))
        wait_until(lambda: not has(alert, pyatspi.STATE_SHOWING) if alert else True, what="the alert closed")
        self.assertIn("sRGB.icc", self.session.ctl("list"), "Cancel deletes nothing")


if __name__ == "__main__":
    # pyatspi's own use of its bindings, not ours.
    warnings.simplefilter("ignore", DeprecationWarning)
    warnings.simplefilter("ignore", ImportWarning)
    BINDIR = sys.argv.pop(1)
    ScreenReaderTest.language = sys.argv.pop(1)
    result = unittest.main(exit=False, verbosity=2, warnings="ignore").result
    if result.skipped and not result.failures and not result.errors and result.testsRun == len(result.skipped):
        sys.exit(77)
    sys.exit(0 if result.wasSuccessful() else 1)
