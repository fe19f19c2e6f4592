// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/PrinterStatus.h"

#include <cerrno>

// Turns statuses into trace text and socket errno values into statuses. The switch cases are
// generated from the shared status list, so a new entry gets its text without a change here, and
// two entries with one value would not compile.
QString PrinterStatusToString(int32_t status)
{
    switch (status) {
#define TESSEL_PRINTER_STATUS_CASE(name, value, text)                                                                  \
    case value: return QStringLiteral(#name " (%1): " text).arg(value);
        TESSEL_PRINTER_STATUS_LIST(TESSEL_PRINTER_STATUS_CASE)
#undef TESSEL_PRINTER_STATUS_CASE
    }
    return QStringLiteral("status %1").arg(status);
}

// Call only after a failure: even errno 0 falls to the default and gives kPrinterIOError, never
// kPrinterOK.
PrinterStatus PrinterStatusFromErrno(int error)
{
    switch (error) {
    case ECONNREFUSED: return kPrinterConnectionRefused;
    case ECONNRESET:
    case ECONNABORTED: return kPrinterConnectionReset;
    case EPIPE:
    case ESHUTDOWN: return kPrinterClosedByPeer;
    case ETIMEDOUT: return kPrinterTimedOut;
    case ENETUNREACH:
    case ENETDOWN: return kPrinterNetworkUnreachable;
    case EHOSTUNREACH:
    case EHOSTDOWN: return kPrinterHostUnreachable;
    case ENOTCONN: return kPrinterNotConnected;
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM:
    case EAFNOSUPPORT: return kPrinterSystemError;
    default: return kPrinterIOError;
    }
}
