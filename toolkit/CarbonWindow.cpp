// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/CarbonWindow.h"

#include "base/Bundle.h"
#include "toolkit/AccessibleNames.h"
#include "toolkit/CarbonApplication.h"
#include "toolkit/CarbonControl.h"
#include "toolkit/NibLoader.h"
#include "toolkit/ToolkitRegistry.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QHash>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <algorithm>

using namespace toolkit_internal;

namespace {

// A widget property of the layouts: true on the control that takes the
// keyboard when the window opens.
constexpr char kInitialFocusProperty[] = "initialFocus";

QHash<const QWidget*, CarbonWindow*>& Windows()
{
    static QHash<const QWidget*, CarbonWindow*> sWindows;
    return sWindows;
}

// A window built as a plain widget reads as a frame to a screen reader; the
// layout property "accessibleRole" = "dialog" makes it announced as the
// dialog it is (the progress window).
QAccessibleInterface* DialogRoleFactory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && widget->isWindow() && !qobject_cast<QDialog*>(widget)
        && widget->property("accessibleRole").toString() == QLatin1String("dialog"))
        return new QAccessibleWidget(widget, QAccessible::Dialog);
    return nullptr;
}

void InstallAccessibleRolesOnce()
{
    static bool sInstalled = false;
    if (!sInstalled) {
        QAccessible::installFactory(DialogRoleFactory);
        InstallMnemonicFreeNames();
        sInstalled = true;
    }
}

} // namespace

// Mouse presses go to the widget under the mouse, not to its window; one
// filter on the application records the click count for every window.
class CarbonClickCounter final : public QObject {
public:
    static void InstallOnce()
    {
        static CarbonClickCounter* sCounter = nullptr;
        if (!sCounter && qApp) {
            sCounter = new CarbonClickCounter(qApp);
            qApp->installEventFilter(sCounter);
        }
    }

protected:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick)
            return false;
        if (auto* widget = qobject_cast<QWidget*>(watched)) {
            if (CarbonWindow* window = CarbonWindow::FromWidget(widget))
                window->mClickCount = type == QEvent::MouseButtonDblClick ? 2 : 1;
        }
        return false;
    }
};

// The one event filter of a window's widget: hands every event to
// HandleEvent, and holds back deletion of the widget while it is in use.
class WindowEventRouter final : public QObject {
public:
    WindowEventRouter(CarbonWindow* owner, QWidget* window) : QObject(window), mOwner(owner), mWindow(window)
    {
        mBoundsTimer.setSingleShot(true);
        mBoundsTimer.setInterval(0);
        connect(&mBoundsTimer, &QTimer::timeout, this, &WindowEventRouter::DeliverBoundsChange);
        window->installEventFilter(this);
    }

    void Detach() { mOwner = nullptr; }

    // Lets the widget handle event as it would without us.
    void PassOn(QEvent* event)
    {
        mPassing = true;
        QCoreApplication::sendEvent(mWindow, event);
        mPassing = false;
    }

    // A move and a resize of one change arrive as two events; only the
    // resize is reported then.
    void NoteBoundsChange(bool resized)
    {
        mResized = mResized || resized;
        mBoundsTimer.start();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != mWindow || mPassing || !mOwner)
            return false;
        ScopedDispatch dispatch;
        return mOwner->HandleEvent(event) == kNoErr;
    }

private:
    void DeliverBoundsChange()
    {
        const bool resized = mResized;
        mResized = false;
        if (!mOwner)
            return;
        ScopedDispatch dispatch;
        if (resized)
            mOwner->Resized();
        else
            mOwner->Moved();
    }

    CarbonWindow* mOwner;
    QWidget* mWindow;
    QTimer mBoundsTimer;
    bool mPassing = false;
    bool mResized = false;
};

CarbonWindow::CarbonWindow(const Bundle& bundle, const QString& nibName, const QString& windowName,
                           WindowOwnership ownership)
    : mBundle(&bundle), mOwnership(ownership)
{
    Result<QWidget*> loaded = LoadWindowFromNib(bundle, nibName, windowName);
    if (!loaded) {
        qWarning("CarbonWindow: %s", qPrintable(loaded.reason()));
        InitWithPlatformWindow(new QWidget);
        mLoaded = false;
        return;
    }
    InitWithPlatformWindow(loaded.value());
}

CarbonWindow::CarbonWindow(QWidget* window, WindowOwnership ownership) : mBundle(&Bundle::Main()), mOwnership(ownership)
{
    InitWithPlatformWindow(window);
}

void CarbonWindow::InitWithPlatformWindow(QWidget* window)
{
    mWindow = window;
    mLoaded = true;
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    Windows().insert(window, this);
    mRouter = new WindowEventRouter(this, window);
    WireControls(window);
    CarbonClickCounter::InstallOnce();
    InstallAccessibleRolesOnce();
}

CarbonWindow::~CarbonWindow()
{
    if (mRouter && mWindow)
        mRouter->Detach();
    Windows().remove(mWindow.data());
    // Remove stale entries of a widget that was destroyed under us.
    for (auto it = Windows().begin(); it != Windows().end();) {
        if (it.value() == this)
            it = Windows().erase(it);
        else
            ++it;
    }
    PopRunningModal(this);
    if (QWidget* window = mWindow.data()) {
        window->hide();
        // A button of this window may be the one whose click closed it.
        if (InDispatch())
            window->deleteLater();
        else
            delete window;
    }
}

void CarbonWindow::Close()
{
    Hide();
    if (mOwnership == WindowOwnership::kWindowDestroyedOnClose)
        delete this;
}

void CarbonWindow::Show()
{
    if (!mWindow)
        return;
    mWindow->show();
    // A window opened for the user takes the keyboard at once: a window
    // manager may leave a newly mapped window inactive otherwise.
    mWindow->raise();
    mWindow->activateWindow();
    // The control where a person types first, when the layout names one.
    for (QWidget* child : mWindow->findChildren<QWidget*>()) {
        if (child->property(kInitialFocusProperty).toBool() && child->isVisibleTo(mWindow) && child->isEnabled()) {
            child->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    // Else the first control that takes the keyboard from Tab.
    QWidget* candidate = mWindow->nextInFocusChain();
    while (candidate && candidate != mWindow) {
        if (candidate->isVisibleTo(mWindow) && candidate->isEnabled() && (candidate->focusPolicy() & Qt::TabFocus)
            && candidate->window() == mWindow) {
            candidate->setFocus(Qt::TabFocusReason);
            break;
        }
        candidate = candidate->nextInFocusChain();
    }
}

void CarbonWindow::Hide()
{
    if (mWindow)
        mWindow->hide();
}

void CarbonWindow::Minimize()
{
    if (mWindow)
        mWindow->showMinimized();
}

uint32_t CarbonWindow::GetClickCount() const { return mClickCount; }

void CarbonWindow::Draw() {}
void CarbonWindow::Activated() {}
void CarbonWindow::Deactivated() {}
void CarbonWindow::Moved() {}
void CarbonWindow::Resized() {}

QSize CarbonWindow::GetIdealSize() { return {0, 0}; }

bool CarbonWindow::UpdateCommandStatus(uint32_t command, QAction& item)
{
    if (command == kHICommandMinimizeWindow) {
        item.setEnabled(mWindow && (mWindow->windowFlags() & Qt::WindowMinimizeButtonHint));
        return true;
    }
    return false;
}

bool CarbonWindow::HandleCommand(uint32_t command)
{
    switch (command) {
    case kHICommandClose:
        // The close box's way, so that an override of Close sees both alike.
        if (mWindow)
            mWindow->close();
        return true;
    case kHICommandMinimizeWindow: Minimize(); return true;
    default: return false;
    }
}

OSStatus CarbonWindow::HandleEvent(QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == ControlHitEvent::StaticType()) {
        auto* hit = static_cast<ControlHitEvent*>(event);
        return HandleItemHit(hit->Control(), hit->ID(), hit->Part());
    }
    if (type == CommandEvent::StaticType()) {
        auto* command = static_cast<CommandEvent*>(event);
        if (command->Kind() == kEventCommandProcess)
            return HandleCommand(command->Command()) ? kNoErr : kEventNotHandledErr;
        if (command->Kind() == kEventCommandUpdateStatus && command->Item())
            return UpdateCommandStatus(command->Command(), *command->Item()) ? kNoErr : kEventNotHandledErr;
        return kEventNotHandledErr;
    }

    switch (type) {
    case QEvent::Close: {
        // Close decides. A window it hid and kept has closed as Qt sees it,
        // which lets the application end with its last window; one it left
        // shown refused, and one it destroyed is no longer Qt's to close.
        const QPointer<QWidget> window = mWindow;
        Close();
        const bool kept = window && Windows().value(window.data()) == this;
        event->setAccepted(kept && !window->isVisible());
        return kNoErr;
    }
    case QEvent::WindowActivate:
        mRouter->PassOn(event);
        Activated();
        return kNoErr;
    case QEvent::WindowDeactivate:
        mRouter->PassOn(event);
        Deactivated();
        return kNoErr;
    case QEvent::Paint:
        mRouter->PassOn(event);
        Draw();
        return kNoErr;
    case QEvent::Move: mRouter->NoteBoundsChange(false); return kEventNotHandledErr;
    case QEvent::Resize: mRouter->NoteBoundsChange(true); return kEventNotHandledErr;
    case QEvent::KeyPress: {
        // Escape is the Cancel button's key, as Return is the default button's.
        auto* key = static_cast<QKeyEvent*>(event);
        // Only this window's own Cancel: Escape is no command for the application.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && HandleCommand(kHICommandCancel))
            return kNoErr;
        return kEventNotHandledErr;
    }
    default: return kEventNotHandledErr;
    }
}

OSStatus CarbonWindow::HandleItemHit(QWidget*, ControlID, int16_t) { return kEventNotHandledErr; }

void CarbonWindow::Select()
{
    if (!mWindow)
        return;
    mWindow->raise();
    mWindow->activateWindow();
}

void CarbonWindow::Reposition(QWidget* parentWindow, WindowPositionMethod method)
{
    if (!mWindow)
        return;
    QWidget* parent = parentWindow ? parentWindow->window() : nullptr;
    const bool onParent =
        parent && (method == kWindowCenterOnParentWindow || method == kWindowAlertPositionOnParentWindow);
    QRect area;
    if (onParent) {
        area = parent->frameGeometry();
    } else {
        QScreen* screen = QGuiApplication::primaryScreen();
        area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    }
    const QSize size = mWindow->frameGeometry().size();
    int x = area.left() + (area.width() - size.width()) / 2;
    int y = area.top() + (area.height() - size.height()) / 2;
    // The alert position: centred across, a fifth of the free height down.
    if (method == kWindowAlertPositionOnMainScreen || method == kWindowAlertPositionOnParentWindow)
        y = area.top() + std::max(0, area.height() - size.height()) / 5;
    mWindow->move(x, y);
}

QWidget* CarbonWindow::FindControl(ControlID id) const
{
    if (!mWindow)
        return nullptr;
    if (HasControlID(mWindow) && GetControlID(mWindow) == id)
        return mWindow;
    const QList<QWidget*> children = mWindow->findChildren<QWidget*>();
    for (QWidget* child : children) {
        if (HasControlID(child) && GetControlID(child) == id)
            return child;
    }
    return nullptr;
}

CarbonWindow* CarbonWindow::FromWidget(const QWidget* widget)
{
    // Stop at the first window on the way up: a dialog's widget is a child of
    // its parent's, and an alert over a window is not that window.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (CarbonWindow* window = Windows().value(w))
            return window;
        if (w->isWindow())
            return nullptr;
    }
    return nullptr;
}

OSStatus CarbonWindow::RouteControlHit(QWidget* control, int16_t part)
{
    ScopedDispatch dispatch;
    ControlHitEvent hit(control, GetControlID(control), part);
    for (CarbonControl* handler : HitHandlersFor(control)) {
        if (handler->HandleEvent(&hit) == kNoErr)
            return kNoErr;
    }
    QPointer<QWidget> guarded(control);
    if (HandleEvent(&hit) == kNoErr)
        return kNoErr;
    if (const uint32_t command = guarded ? GetCommandID(guarded) : 0)
        return SendCommandToWindow(this, command);
    return kEventNotHandledErr;
}

CarbonWindow* GetFrontWindow()
{
    if (CarbonWindow* modal = InnermostRunningModal())
        return modal;
    if (QWidget* modal = QApplication::activeModalWidget())
        return CarbonWindow::FromWidget(modal);
    if (QWidget* active = QApplication::activeWindow())
        return CarbonWindow::FromWidget(active);
    return nullptr;
}

OSStatus SendCommandToWindow(CarbonWindow* window, uint32_t command)
{
    ScopedDispatch dispatch;
    if (window) {
        CommandEvent event(kEventCommandProcess, command);
        // The window may destroy itself ('clos'); it is not touched afterwards.
        if (window->HandleEvent(&event) == kNoErr)
            return kNoErr;
    }
    if (CarbonApplication* application = CarbonApplication::Current()) {
        if (application->HandleCommand(command))
            return kNoErr;
    }
    return kEventNotHandledErr;
}

OSStatus SendHICommand(uint32_t command) { return SendCommandToWindow(GetFrontWindow(), command); }

bool UpdateCommandStatusFor(uint32_t command, QAction& item)
{
    if (CarbonWindow* window = GetFrontWindow()) {
        CommandEvent event(kEventCommandUpdateStatus, command, &item);
        if (window->HandleEvent(&event) == kNoErr)
            return true;
    }
    if (CarbonApplication* application = CarbonApplication::Current())
        return application->UpdateCommandStatus(command, item);
    return false;
}
