// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/ToolkitRegistry.h"

#include "toolkit/CarbonControl.h"
#include "toolkit/CarbonWindow.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>

namespace toolkit_internal {
namespace {

// Holds the toolkit's process-wide state: the stack of running modal windows, the depth of nested
// dispatches, and the controls that asked for a widget's hits. It also connects Qt's signals to
// the toolkit: WireControls picks the widgets that carry a control ID or a command, and
// WireControl makes their signals call Hit, which passes the hit to RouteControlHit of the
// widget's window. Nothing is locked, so all of it belongs to one thread.
std::vector<CarbonWindow*>& RunningModals()
{
    static std::vector<CarbonWindow*> sRunning;
    return sRunning;
}

// A count and not a flag, because dispatches nest: when an inner one ends, 2 becomes 1 and
// InDispatch still holds.
int gDispatchDepth = 0;

QMultiHash<QWidget*, CarbonControl*>& HitHandlers()
{
    static QMultiHash<QWidget*, CarbonControl*> sHandlers;
    return sHandlers;
}

const char kWiredProperty[] = "_carbonWired";
const char kSliderPartProperty[] = "_carbonSliderPart";

void Hit(const QPointer<QWidget>& widget, int16_t part)
{
    // The widget may have been destroyed by now. Signals that come while a control is being
    // changed are dropped, since valueChanged and currentChanged also fire when code sets the
    // value.
    if (!widget || CarbonControl::IsChangingControl())
        return;
    if (CarbonWindow* window = CarbonWindow::FromWidget(widget))
        window->RouteControlHit(widget, part);
}

int16_t PartOfSliderAction(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: return kControlUpButtonPart;
    case QAbstractSlider::SliderSingleStepAdd: return kControlDownButtonPart;
    case QAbstractSlider::SliderPageStepSub: return kControlPageUpPart;
    case QAbstractSlider::SliderPageStepAdd: return kControlPageDownPart;
    // Dragging and jumps to either end count as the indicator.
    default: return kControlIndicatorPart;
    }
}

} // namespace

void PushRunningModal(CarbonWindow* window) { RunningModals().push_back(window); }

void PopRunningModal(CarbonWindow* window)
{
    auto& running = RunningModals();
    // Removes the window wherever it stands, so modals need not end in the reverse order of their
    // start.
    running.erase(std::remove(running.begin(), running.end(), window), running.end());
}

CarbonWindow* InnermostRunningModal()
{
    const auto& running = RunningModals();
    return running.empty() ? nullptr : running.back();
}

ScopedDispatch::ScopedDispatch() { ++gDispatchDepth; }
ScopedDispatch::~ScopedDispatch() { --gDispatchDepth; }
bool InDispatch() { return gDispatchDepth > 0; }

void AddHitHandler(QWidget* widget, CarbonControl* control)
{
    // QMultiHash hands values back newest first; keep the order of asking.
    HitHandlers().insert(widget, control);
}

void RemoveHandlers(CarbonControl* control)
{
    auto& handlers = HitHandlers();
    // Searches by value, as one control may be listed under several widgets. The table holds plain
    // pointers, so a control has to be taken out before it is destroyed.
    for (auto it = handlers.begin(); it != handlers.end();) {
        if (it.value() == control)
            it = handlers.erase(it);
        else
            ++it;
    }
}

std::vector<CarbonControl*> HitHandlersFor(QWidget* widget)
{
    // Asked for by A and then B, values gives B, A, and the reversed copy A, B. Being a copy, it
    // stays valid if handlers come or go while the caller walks it.
    const QList<CarbonControl*> found = HitHandlers().values(widget);
    return std::vector<CarbonControl*>(found.rbegin(), found.rend());
}

void WireControl(QWidget* widget)
{
    // A second wiring would connect the signals twice, and one click would then hit twice.
    if (!widget || widget->property(kWiredProperty).toBool())
        return;
    widget->setProperty(kWiredProperty, true);
    QPointer<QWidget> guarded(widget);

    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        QObject::connect(button, &QAbstractButton::clicked, button, [guarded, button] {
            Hit(guarded, button->isCheckable() ? kControlCheckBoxPart : kControlButtonPart);
        });
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        QObject::connect(group, &QGroupBox::clicked, group, [guarded] { Hit(guarded, kControlCheckBoxPart); });
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        // activated comes only from the user's choice, even of the entry already current, and not
        // from code setting the index.
        QObject::connect(combo, &QComboBox::activated, combo, [guarded] { Hit(guarded, kControlMenuPart); });
    } else if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
        QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [guarded] { Hit(guarded, kControlButtonPart); });
    } else if (auto* bar = qobject_cast<QTabBar*>(widget)) {
        QObject::connect(bar, &QTabBar::currentChanged, bar, [guarded] { Hit(guarded, kControlButtonPart); });
    } else if (auto* slider = qobject_cast<QAbstractSlider*>(widget)) {
        // The action comes before the value moves; the hit goes out once it has.
        QObject::connect(slider, &QAbstractSlider::actionTriggered, slider, [slider](int action) {
            slider->setProperty(kSliderPartProperty, int(PartOfSliderAction(action)));
        });
        QObject::connect(slider, &QAbstractSlider::valueChanged, slider, [guarded, slider] {
            const QVariant part = slider->property(kSliderPartProperty);
            // Cleared before the hit goes out, so that a value set by code afterwards does not
            // report this action's part again.
            slider->setProperty(kSliderPartProperty, QVariant());
            Hit(guarded, part.isValid() ? int16_t(part.toInt()) : kControlIndicatorPart);
        });
    }
}

void WireControls(QWidget* window)
{
    // Descendants only; the window itself is not wired.
    const QList<QWidget*> children = window->findChildren<QWidget*>();
    for (QWidget* child : children) {
        if (HasControlID(child) || GetCommandID(child))
            WireControl(child);
    }
}

} // namespace toolkit_internal
