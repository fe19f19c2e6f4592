# SPDX-License-Identifier: GPL-3.0-or-later
"""Keys go where a person types: real key events through an X server with a
window manager, in English and Japanese.

    keyboard_test.py BINDIR

Skips (exit 77, with the reason) only where a tool is missing.
"""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_session import MissingTool, Session, find_icc, wait_until  # noqa: E402

BINDIR = None
LANGUAGES = ("en", "ja")


class KeyboardTest(unittest.TestCase):
    def session(self, language, **kwargs):
        try:
            session = Session(BINDIR, language, **kwargs).start()
        except MissingTool as missing:
            self.skipTest(str(missing))
        self.addCleanup(session.close)
        return session

    def test_first_start_takes_a_typed_address_and_return(self):
        for language in LANGUAGES:
            with self.subTest(language=language):
                session = self.session(language)
                session.write_preferences(printer=False)
                session.start_tessel()
                chooser = session.await_window("Tessel")
                # Another window may be active for a moment before the chooser.
                wait_until(
                    lambda: session.active_window_name() == session.window_name(chooser),
                    what="the chooser active",
                )
                # The chooser asks the network first; a person reads the window meanwhile.
                time.sleep(1.5)
                # No click: the keys go to the address field of the active chooser.
                session.type_text(session.address)
                session.key("Return")
                session.await_window("Sim Two")
                session.quit_tessel()
                # Saved as the printer at the next start.
                self.assertEqual(session.preferences().get("ConnectInfoAddress"), session.address)

    def test_the_edit_dialog_takes_typed_text_into_the_comment(self):
        for language in LANGUAGES:
            with self.subTest(language=language):
                session = self.session(language)
                session.write_preferences()
                session.start_tessel()
                session.await_window("Sim Two")
                # A profiling application hands a profile over: the edit dialog opens.
                session.start_handoff(find_icc("sRGB.icc"))
                dialog = wait_until(lambda: self.other_window(session), what="the edit dialog")
                wait_until(
                    lambda: session.active_window_name() == session.window_name(dialog),
                    what="the edit dialog active",
                )
                session.key("ctrl+a")
                session.type_text("Typed at once")
                session.key("Return")
                wait_until(lambda: "Typed at once" in session.ctl("list"), timeout=30, what="the stored comment")
                session.quit_tessel()

    @staticmethod
    def other_window(session):
        windows = [w for w in session.windows() if "Sim Two" not in session.window_name(w)]
        return windows[0] if windows else None


if __name__ == "__main__":
    BINDIR = sys.argv.pop(1)
    result = unittest.main(exit=False, verbosity=2, warnings="ignore").result
    if result.skipped and not result.failures and not result.errors and result.testsRun == len(result.skipped):
        sys.exit(77)
    sys.exit(0 if result.wasSuccessful() else 1)
