// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/CarbonEvents.h"

#include <QVariant>

namespace {
// Keeps the identity and command of a widget or action as text in dynamic properties, and turns
// them into 32-bit codes at each read. The two event classes carry hits and commands through Qt's
// event system under types registered at run time.
const char kSignatureProperty[] = "controlSignature";
const char kNumberProperty[] = "controlNumber";
const char kCommandProperty[] = "command";
} // namespace

bool HasControlID(const QWidget* widget)
{
    return widget && !widget->property(kSignatureProperty).toString().isEmpty();
}

ControlID GetControlID(const QWidget* widget)
{
    // A number without a signature is ignored, so the result is then all zero.
    if (!HasControlID(widget))
        return {};
    return {GetOSTypeFromString(widget->property(kSignatureProperty).toString()),
            widget->property(kNumberProperty).toInt()};
}

uint32_t GetCommandID(const QObject* object)
{
    if (!object)
        return 0;
    const QString code = object->property(kCommandProperty).toString();
    return code.isEmpty() ? 0 : GetOSTypeFromString(code);
}

void SetCommandID(QObject* object, uint32_t command)
{
    // Command 0 stores an empty string, which GetCommandID reads back as 0.
    object->setProperty(kCommandProperty, command ? FourCharCodeToString(command) : QString());
}

ControlHitEvent::ControlHitEvent(QWidget* control, ControlID id, int16_t part)
    : QEvent(StaticType()), mControl(control), mID(id), mPart(part)
{
}

QEvent::Type ControlHitEvent::StaticType()
{
    // Registered once, on the first call; a fresh number per call would make type comparisons
    // fail.
    static const auto sType = static_cast<QEvent::Type>(QEvent::registerEventType());
    return sType;
}

CommandEvent::CommandEvent(uint32_t kind, uint32_t command, QAction* item)
    : QEvent(StaticType()), mKind(kind), mCommand(command), mItem(item)
{
}

QEvent::Type CommandEvent::StaticType()
{
    static const auto sType = static_cast<QEvent::Type>(QEvent::registerEventType());
    return sType;
}
