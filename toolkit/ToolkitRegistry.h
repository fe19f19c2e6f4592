// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Bookkeeping the toolkit's classes share; not for use outside toolkit/.

#include <vector>

class CarbonControl;
class CarbonWindow;
class QWidget;

namespace toolkit_internal {

// Modal dialogs whose run is under way, innermost last.
void PushRunningModal(CarbonWindow* window);
void PopRunningModal(CarbonWindow* window);
CarbonWindow* InnermostRunningModal();

// While a window or control handles an event, destroying a window must not
// delete its widget at once: the widget may be on the call stack.
class ScopedDispatch {
public:
    ScopedDispatch();
    ~ScopedDispatch();
    ScopedDispatch(const ScopedDispatch&) = delete;
    ScopedDispatch& operator=(const ScopedDispatch&) = delete;
};
bool InDispatch();

// Controls that asked for hits of a widget, in the order they asked.
void AddHitHandler(QWidget* widget, CarbonControl* control);
void RemoveHandlers(CarbonControl* control);
std::vector<CarbonControl*> HitHandlersFor(QWidget* widget);

// Connects the signals by which widget reports user actions, once per widget.
void WireControl(QWidget* widget);
// The same for every descendant of window that carries a control ID or a command.
void WireControls(QWidget* window);

} // namespace toolkit_internal
