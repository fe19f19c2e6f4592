/*
 * Gives document windows a Resize that does nothing without a widget, and empty hooks, so a
 * subclass overrides just those it needs.
 */
#include "toolkit/CarbonBaseWindow.h"

CarbonBaseWindow::~CarbonBaseWindow() = default;

void CarbonBaseWindow::Resize(int16_t width, int16_t height)
{
    if (QWidget* window = GetWindowRef()) {
        window->resize(width, height);
        window->update();
    }
}

void CarbonBaseWindow::HandleClick(QMouseEvent*) {}
void CarbonBaseWindow::AdjustMenus() {}
void CarbonBaseWindow::HandleMenuSelection(int16_t, int16_t) {}
void CarbonBaseWindow::HandleKeyDown(QKeyEvent*) {}
void CarbonBaseWindow::DoDragClick(QMouseEvent*) {}
QMenu* CarbonBaseWindow::GetMyMenu() { return nullptr; }
