#include "toolkit/CarbonBaseWindow.h"

CarbonBaseWindow::~CarbonBaseWindow() = default;
