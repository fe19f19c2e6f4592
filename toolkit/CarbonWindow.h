// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "toolkit/CarbonEvents.h"

#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <cstdint>

class Bundle;
class QAction;
class QEvent;

// Where Reposition places a window.
enum WindowPositionMethod : uint32_t {
    kWindowCenterOnMainScreen = 1,
    kWindowCenterOnParentWindow = 2,
    kWindowAlertPositionOnMainScreen = 7,
    kWindowAlertPositionOnParentWindow = 8,
};

// One window made from an interface file, with one routing point that turns
// Qt's close, activation, paint, move and resize events, commands and control
// hits into the virtual operations below.
//
// The window's widget is the top-level widget named by the window name in
// <nib>.ui of the bundle's resource folder. A file that does not load is
// reported on stderr with the loader's reason, and the object then holds an
// empty widget, so that callers' control lookups are silent no-ops.
//
// Ownership. The object owns its widget. Who owns the object is said when it
// is made (WindowOwnership):
// - kWindowOwnedByCreator (the default): the creator destroys the object (a
//   member, a local, a unique_ptr). Close, from the close box or 'clos', only
//   hides the window; as Qt sees it the window has then closed, so the
//   application's last-window rule applies.
// - kWindowDestroyedOnClose: made with new and held by nobody; Close hides it
//   and destroys the object. Nobody may delete such a window.
// Subclasses may still override Close (the main window quits, a dialog
// cancels); a Close that leaves the window shown refuses the close.
// Main thread only.
enum class WindowOwnership {
    kWindowOwnedByCreator,
    kWindowDestroyedOnClose,
};

class CarbonWindow {
public:
    CarbonWindow(const Bundle& bundle, const QString& nibName, const QString& windowName,
                 WindowOwnership ownership = WindowOwnership::kWindowOwnedByCreator);
    // A window over a widget built in code; takes ownership of the widget.
    explicit CarbonWindow(QWidget* window, WindowOwnership ownership = WindowOwnership::kWindowOwnedByCreator);
    CarbonWindow(const CarbonWindow&) = delete;
    CarbonWindow& operator=(const CarbonWindow&) = delete;

    virtual ~CarbonWindow();
    // Hides the window, and destroys this object when it was made
    // kWindowDestroyedOnClose.
    virtual void Close();
    // Shows and activates the window and gives the keyboard focus to the
    // control whose layout property "initialFocus" is true, else to its
    // first focusable control.
    virtual void Show();
    virtual void Hide();
    virtual void Minimize();
    // 1 after a single click in the window, 2 after a double click.
    virtual uint32_t GetClickCount() const;
    // Hooks, called after Qt has handled the event; they do nothing here.
    virtual void Draw();
    virtual void Activated();
    virtual void Deactivated();
    virtual void Moved();
    virtual void Resized();
    // The size the window would like; (0, 0) means none. Width and height are 16-bit.
    virtual QSize GetIdealSize();
    // Enables or disables item for command; true when this window decided it.
    virtual bool UpdateCommandStatus(uint32_t command, QAction& item);
    // Carries out command; false passes it on to the application.
    virtual bool HandleCommand(uint32_t command);
    // The routing point: every event of the window comes here first. Returns
    // kNoErr when it consumed the event, kEventNotHandledErr to let it travel on.
    virtual OSStatus HandleEvent(QEvent* event);
    // A control hit that no control consumed. Returns kEventNotHandledErr here.
    virtual OSStatus HandleItemHit(QWidget* control, ControlID id, int16_t part);

    // Null only after the widget has been destroyed under the window (a dialog
    // whose parent went first).
    QWidget* GetWindowRef() const { return mWindow; }
    const Bundle* GetBundle() const { return mBundle; }
    bool IsLoaded() const { return mLoaded; }
    WindowOwnership GetOwnership() const { return mOwnership; }
    // Brings the window to the front and activates it.
    void Select();
    void Reposition(QWidget* parentWindow, WindowPositionMethod method);

    // The first widget of the window, the window itself included, that carries id.
    QWidget* FindControl(ControlID id) const;
    // The window object whose widget is window (or contains widget); null when none.
    static CarbonWindow* FromWidget(const QWidget* widget);

protected:
    void InitWithPlatformWindow(QWidget* window);

public:
    // Routes a hit of control (a widget of this window): first to the
    // controls that asked for its hits, then to HandleItemHit, then, when
    // nobody took it and the widget carries a command, that command to this
    // window and the application. The toolkit calls it from the widgets'
    // signals; tests may call it to stand in for a click.
    OSStatus RouteControlHit(QWidget* control, int16_t part);

private:
    friend class WindowEventRouter;
    friend class CarbonClickCounter;

    QPointer<QWidget> mWindow;
    const Bundle* mBundle = nullptr;
    class WindowEventRouter* mRouter = nullptr;
    uint32_t mClickCount = 0;
    bool mLoaded = false;
    WindowOwnership mOwnership = WindowOwnership::kWindowOwnedByCreator;
};

// The window that a command goes to first: the innermost running modal
// dialog, else the active modal widget's window, else the active window.
CarbonWindow* GetFrontWindow();

// Sends command as a menu item would: to the front window, and when that does
// not take it, to the application's handler. kNoErr when someone took it.
OSStatus SendHICommand(uint32_t command);

// The same, starting at window (a button's own window) rather than the front one.
OSStatus SendCommandToWindow(CarbonWindow* window, uint32_t command);

// Asks the front window, then the application, to enable or disable item for
// its command; true when one of them decided.
bool UpdateCommandStatusFor(uint32_t command, QAction& item);
