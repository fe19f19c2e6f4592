#pragma once

#include "toolkit/CarbonWindow.h"

class QKeyEvent;
class QMenu;
class QMouseEvent;

// The base of the application's document windows (the main window, the
// progress window). The extra hooks do nothing unless a subclass overrides them.
class CarbonBaseWindow : public CarbonWindow {
public:
    using CarbonWindow::CarbonWindow;
    ~CarbonBaseWindow() override;

    // Resizes the window's content to width × height (16-bit each) and redraws.
    virtual void Resize(int16_t width, int16_t height);
    virtual void HandleClick(QMouseEvent* event);
    virtual void AdjustMenus();
    virtual void HandleMenuSelection(int16_t menu, int16_t item);
    virtual void HandleKeyDown(QKeyEvent* event);
    // The window manager drags windows on this platform; nothing to do.
    virtual void DoDragClick(QMouseEvent* event);
    // A menu of this window's own; none here. The window's owner removes it
    // from the menu bar when the window goes.
    virtual QMenu* GetMyMenu();
};
