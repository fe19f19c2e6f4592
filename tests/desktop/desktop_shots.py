# SPDX-License-Identifier: GPL-3.0-or-later
"""Screenshots of the windows, in English and Japanese, for people to look
at: tests/desktop/desktop_shots.py BINDIR OUTDIR."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_session import Session, find_icc  # noqa: E402


def settle(seconds=1.0):
    time.sleep(seconds)


def shots(bindir, outdir, language):
    seed = [
        (find_icc("sRGB.icc"), "rgb", "Office documents"),
        (find_icc("AdobeRGB1998.icc"), "rgb", "Photo studio, calibrated in March for the new monitors"),
        (find_icc("default_cmyk.icc"), "printer", "Coated paper, 90 g"),
        (find_icc("ps_cmyk.icc"), "cmyk", "Newsprint simulation"),
    ]
    with Session(bindir, language, seed=seed) as session:
        def shot(name):
            settle()
            session.screenshot(os.path.join(outdir, f"{name}-{language}.png"))

        session.write_preferences(printer=False)
        session.start_tessel()
        session.await_window("Tessel")
        shot("chooser")
        settle(0.5)
        session.type_text(session.address)
        session.key("Return")
        session.await_window("Sim Two")
        shot("main")
        session.key("ctrl+o")
        shot("file-chooser")
        session.key("Escape")
        settle(0.5)
        session.start_handoff(find_icc("Rec709.icc"))
        shot("edit-dialog")
        session.key("Escape")
        settle(0.5)
        session.key("alt+h", "a")
        shot("about")
        session.key("Return")
        session.key("alt+w", "l")
        shot("printer-log")
        session.key("Escape")
        settle(0.5)
        # The list has the keyboard first; Down selects its first row.
        session.key("Down")
        session.key("F2")
        shot("comment-dialog")
        session.key("Escape")
        settle(0.5)
        session.key("Delete")
        shot("alert")
        session.key("Escape")
        settle(0.5)
        # A printer that answers slowly: the chooser's checks show progress.
        slow = session.start_simulator("--slow-bytes", "15")
        session.key("alt+c")
        session.await_window("Tessel")
        settle(0.5)
        session.key("ctrl+a")
        session.type_text(slow)
        session.key("Return")
        shot("progress")
        session.await_window(slow, timeout=120)
        session.quit_tessel()


if __name__ == "__main__":
    os.makedirs(sys.argv[2], exist_ok=True)
    for language in sys.argv[3:] or ("en", "ja"):
        shots(sys.argv[1], sys.argv[2], language)
