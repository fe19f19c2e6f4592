// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/CarbonApplication.h"

#include "toolkit/CarbonEvents.h"
#include "toolkit/CarbonWindow.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

namespace {
// Connects menu items to command handling: attaching a menu makes its command-carrying actions
// send their command when triggered, and makes the menu ask for each item's state every time it is
// about to show. The installed application handler is a single pointer that is not owned here and
// is cleared when that object dies. A dynamic property on each wired menu and action keeps
// repeated passes from connecting it twice.
CarbonApplication* gApplication = nullptr;
const char kWiredProperty[] = "_carbonCommandWired";

void WireAction(QAction* action)
{
    if (!GetCommandID(action) || action->property(kWiredProperty).toBool())
        return;
    action->setProperty(kWiredProperty, true);
    // The ID is read again at trigger time, so an action whose command changed after wiring sends
    // the current one, and an ID of 0 sends nothing.
    QObject::connect(action, &QAction::triggered, action, [action] {
        if (const uint32_t command = GetCommandID(action))
            SendHICommand(command);
    });
}
} // namespace

CarbonApplication::~CarbonApplication()
{
    // Destroying a handler that has already been replaced must leave its successor installed.
    if (gApplication == this)
        gApplication = nullptr;
}

bool CarbonApplication::HandleCommand(uint32_t) { return false; }
bool CarbonApplication::UpdateCommandStatus(uint32_t, QAction&) { return false; }

CarbonApplication* CarbonApplication::Current() { return gApplication; }
void CarbonApplication::SetCurrent(CarbonApplication* application) { gApplication = application; }

void CarbonApplication::AttachMenu(QMenu* menu)
{
    if (!menu || menu->property(kWiredProperty).toBool())
        return;
    menu->setProperty(kWiredProperty, true);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] { UpdateMenu(menu); });
    const QList<QAction*> actions = menu->actions();
    for (QAction* action : actions) {
        if (QMenu* submenu = action->menu())
            AttachMenu(submenu);
        else
            WireAction(action);
    }
}

void CarbonApplication::UpdateMenu(QMenu* menu)
{
    const QList<QAction*> actions = menu->actions();
    for (QAction* action : actions) {
        if (action->menu()) {
            // Catches submenus added since the last pass; one already marked returns at once, and
            // its items are updated when it opens.
            AttachMenu(action->menu());
            continue;
        }
        // Actions added since the menu was attached join here.
        WireAction(action);
        // An item nobody decides keeps the state it has.
        if (const uint32_t command = GetCommandID(action))
            UpdateCommandStatusFor(command, *action);
    }
}
