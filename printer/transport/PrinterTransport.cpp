// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/transport/PrinterTransport.h"

// Fallbacks for a transport without a receive buffer: reading a single byte can never run past the
// delimiter.
QString PrinterTransport::CopyAdditionalNameInfo() { return QStringLiteral(""); }

int32_t PrinterTransport::ReadThrough(char* buffer, uint32_t maximum, char)
{
    return maximum == 0 ? 0 : Read(buffer, 1);
}

void PrinterTransport::DiscardWaiting() {}
