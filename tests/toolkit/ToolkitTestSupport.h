// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Bundle.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

class QWidget;

// The QApplication every toolkit test needs; made once, on the offscreen
// platform that the test environment selects.
void EnsureTestApplication();

// The .ui files of tests/toolkit/ui as a bundle.
const Bundle& TestUiBundle();

// Handles the events already queued, including those they queue in turn
// (deferred deletions, zero timers), without waiting for anything new.
void ProcessPendingEvents();

// Shows window, makes it the active window and waits (by processing events,
// never by sleeping) until Qt agrees; false when it never became active.
bool ShowAndActivate(QWidget* window);

// While it lives, the application's style gives standard buttons icons, as
// a desktop's does; the offscreen platform's theme gives them none.
class ScopedButtonIconsStyle {
public:
    ScopedButtonIconsStyle();
    ~ScopedButtonIconsStyle();
    ScopedButtonIconsStyle(const ScopedButtonIconsStyle&) = delete;
    ScopedButtonIconsStyle& operator=(const ScopedButtonIconsStyle&) = delete;

private:
    QString mPreviousStyle;
};

// A fixture with the application, and user preferences pointed at a fresh
// temporary folder so that no test touches the real configuration folder.
class ToolkitTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    QString SettingsDir() const { return mSettingsDir.path(); }

private:
    QTemporaryDir mSettingsDir;
};
