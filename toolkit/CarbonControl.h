// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "toolkit/CarbonEvents.h"

#include <QColor>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

class CarbonWindow;
class QEvent;

// One control of a window, found among the window's widgets by its control
// ID. A control the window does not hold gives an object whose text and value
// operations do nothing (reported once per ID on stderr); the range,
// visibility and enabling operations need a real control and do nothing
// without one too.
//
// The widget belongs to the window; the wrapper never destroys it and notices
// when it has gone. Values copy freely; only the object that called
// RegisterForControlEvents receives events, until it is destroyed.
//
// Text: labels, line edits, text edits, buttons, group boxes, combo boxes
// (the current text). Value: check state of buttons (0/1), position of
// sliders, scroll bars, spin boxes and progress bars, the 1-based item of
// combo boxes, tab widgets, tab bars and stacked widgets. Values are 16-bit
// signed, as the control stores them.
class CarbonControl {
public:
    CarbonControl() = default;
    CarbonControl(CarbonWindow* window, ControlID id);
    CarbonControl(CarbonWindow* window, uint32_t signature, int32_t number);
    CarbonControl(const CarbonControl& other);
    CarbonControl& operator=(const CarbonControl& other);

    virtual ~CarbonControl();
    virtual void SetTitle(const QString& title);
    virtual void SetTitle(uint32_t number);
    // The control's text; empty without a control.
    virtual QString CopyText();
    virtual void SetText(int32_t number, bool redraw = true);
    // Labels the toolkit fills show plain text, never rich text.
    virtual void SetText(const QString& text, bool redraw = true);
    // Shortens text to the control's width by putting an ellipsis in its middle.
    virtual void SetTextWithTruncation(const QString& text, bool redraw = true);
    virtual void SetTextColor(const QColor& color);
    // style: bold 1, italic 2, underline 4 (QuickDraw style bits).
    virtual void SetTextStyle(int16_t style);
    // fontID: 0 the system font, 1 the application font, other values the
    // small system font.
    virtual void SetTextFont(int16_t fontID);
    // The value widened from 16 bits; 0 without a control.
    virtual int32_t GetValue();
    // Stores the low 16 bits of value, as a signed number.
    virtual void SetValue(int32_t value);
    virtual void SetMaxValue(int16_t value);
    virtual void SetMinValue(int16_t value);
    virtual int16_t GetMaxValue();
    virtual int16_t GetMinValue();
    virtual void Hide();
    virtual void Show();
    virtual void Enable();
    virtual void Disable();
    virtual void Draw();
    virtual void Invalidate();
    // The control that embeds this one (its nearest ancestor with a control
    // ID); null when none or without a control.
    virtual QWidget* GetSuperControl();
    // Asks for the listed events of the control: ('cntl', kEventControlHit)
    // brings hits here before the window sees them; ('keyb', kEventRawKeyDown)
    // brings key presses (a QKeyEvent) to HandleEvent before the widget sees
    // them, and a kNoErr result consumes the key.
    virtual void RegisterForControlEvents(const std::vector<EventTypeSpec>& events);
    // A hit goes to HandleItemHit; everything else is not handled here.
    virtual OSStatus HandleEvent(QEvent* event);
    // kEventNotHandledErr here, so the hit goes on to the window.
    virtual OSStatus HandleItemHit(QWidget* control, ControlID id, int16_t part);

    // Bounds in window coordinates; rect unchanged without a control.
    void GetBounds(QRect& rect) const;
    bool IsActive() const;
    bool IsValid() const { return mValid && mControl; }
    QWidget* GetControlRef() const { return mControl; }
    operator QWidget*() const { return mControl; }
    CarbonWindow* GetWindow() const { return mWindow; }
    ControlID GetID() const { return mID; }
    bool operator==(const ControlID& id) const { return mID == id; }

    // The control as a given widget class; null when it is something else.
    template <class T>
    T* As() const
    {
        return qobject_cast<T*>(mControl.data());
    }

    // True while a toolkit setter changes a widget, so that the signal the
    // change raises is not taken for the user's hit.
    static bool IsChangingControl();
    // Calls change with IsChangingControl() true.
    template <class F>
    static void ChangeControl(F&& change)
    {
        const bool before = sChanging;
        sChanging = true;
        change();
        sChanging = before;
    }

protected:
private:
    void Lookup();
    void ReportMissing() const;
    void Unregister();

    CarbonWindow* mWindow = nullptr;
    QPointer<QWidget> mControl;
    ControlID mID;
    bool mValid = false;
    bool mRegistered = false;
    static inline bool sChanging = false;
};
