// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

class QAction;
class QMenu;

// The application's end of command delivery: commands that the front window
// does not take come here, and so do the enabling questions of menu items.
// One handler is installed at a time; it stays owned by the caller, and
// uninstalls itself when destroyed.
class CarbonApplication {
public:
    CarbonApplication() = default;
    CarbonApplication(const CarbonApplication&) = delete;
    CarbonApplication& operator=(const CarbonApplication&) = delete;
    virtual ~CarbonApplication();

    // Carries out command; false when the application does not know it.
    virtual bool HandleCommand(uint32_t command);
    // Enables or disables item for command; true when decided here.
    virtual bool UpdateCommandStatus(uint32_t command, QAction& item);

    static CarbonApplication* Current();
    // null uninstalls.
    static void SetCurrent(CarbonApplication* application);

    // Wires a menu: its actions that carry a command (SetCommandID) send it
    // when triggered, and are enabled through the front window, then the
    // application, each time the menu is about to show. Submenus are wired too.
    static void AttachMenu(QMenu* menu);
    // Asks every command action of menu for its state now.
    static void UpdateMenu(QMenu* menu);
};
