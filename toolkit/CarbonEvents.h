// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/FourCharCode.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <cstdint>

class QAction;

// The statuses event handlers return: handled, or not handled so that the
// event travels on (a control's hit to its window, a window's command to the
// application, a Qt event to the widget itself).
using OSStatus = int32_t;
constexpr OSStatus kNoErr = 0;
constexpr OSStatus kEventNotHandledErr = -9874;

// An event type as handlers register for it: class ('cntl', 'keyb', ...) and kind.
struct EventTypeSpec {
    uint32_t eventClass;
    uint32_t eventKind;
};

constexpr uint32_t kEventClassControl = FourCharCode("cntl");
constexpr uint32_t kEventControlHit = 1;
constexpr uint32_t kEventClassKeyboard = FourCharCode("keyb");
constexpr uint32_t kEventRawKeyDown = 1;
constexpr uint32_t kEventClassCommand = FourCharCode("cmds");
constexpr uint32_t kEventCommandProcess = 1;
constexpr uint32_t kEventCommandUpdateStatus = 2;

// The standard commands.
constexpr uint32_t kHICommandOK = FourCharCode("ok  ");
constexpr uint32_t kHICommandCancel = FourCharCode("not!");
constexpr uint32_t kHICommandQuit = FourCharCode("quit");
constexpr uint32_t kHICommandClose = FourCharCode("clos");
constexpr uint32_t kHICommandMinimizeWindow = FourCharCode("mini");
constexpr uint32_t kHICommandAbout = FourCharCode("abou");

// Part codes of a control hit. Buttons, check boxes, radio buttons, pop-ups,
// tabs and lists report kControlButtonPart ... kControlMenuPart; sliders and
// scroll bars report the arrow and page parts of the step that moved them and
// kControlIndicatorPart for a drag of the thumb.
constexpr int16_t kControlNoPart = 0;
constexpr int16_t kControlButtonPart = 10;
constexpr int16_t kControlCheckBoxPart = 11;
constexpr int16_t kControlUpButtonPart = 20;
constexpr int16_t kControlDownButtonPart = 21;
constexpr int16_t kControlPageUpPart = 22;
constexpr int16_t kControlPageDownPart = 23;
constexpr int16_t kControlMenuPart = 2;
constexpr int16_t kControlIndicatorPart = 129;

// A control ID: the signature and number a widget carries in its .ui file as
// the dynamic properties "controlSignature" (four characters, e.g. "ProC") and
// "controlNumber" (an integer; 0 when absent).
struct ControlID {
    uint32_t signature = 0;
    int32_t id = 0;
    friend bool operator==(const ControlID&, const ControlID&) = default;
};

// The control ID a widget carries; signature 0 when it carries none.
ControlID GetControlID(const QWidget* widget);
bool HasControlID(const QWidget* widget);

// The command a widget or action carries as the dynamic property "command"
// (four characters, e.g. "ok  "); 0 when none. Clicking such a button sends
// its command, as a menu item would.
uint32_t GetCommandID(const QObject* object);
void SetCommandID(QObject* object, uint32_t command);

// A control hit, as windows and controls receive it through HandleEvent.
class ControlHitEvent final : public QEvent {
public:
    ControlHitEvent(QWidget* control, ControlID id, int16_t part);
    static QEvent::Type StaticType();

    QWidget* Control() const { return mControl; }
    ControlID ID() const { return mID; }
    int16_t Part() const { return mPart; }

private:
    QPointer<QWidget> mControl;
    ControlID mID;
    int16_t mPart;
};

// A command to carry out (kind kEventCommandProcess) or whose menu item is to
// be enabled or disabled (kind kEventCommandUpdateStatus; then Item() is the
// menu item's action, never null).
class CommandEvent final : public QEvent {
public:
    CommandEvent(uint32_t kind, uint32_t command, QAction* item = nullptr);
    static QEvent::Type StaticType();

    uint32_t Kind() const { return mKind; }
    uint32_t Command() const { return mCommand; }
    QAction* Item() const { return mItem; }

private:
    uint32_t mKind;
    uint32_t mCommand;
    QAction* mItem;
};
