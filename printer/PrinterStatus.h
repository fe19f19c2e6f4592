// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>

// Every status a printer operation returns: 0 for success, a negative value
// for a failure. Callers mostly tell 0 from anything else; the values follow
// the transport error numbers the printers' tools have always reported, so a
// status seen in a trace means the same everywhere.
//
// One list, one line per status: X(name, value, text).
#define TESSEL_PRINTER_STATUS_LIST(X)                                                                                  \
    /* The operation succeeded. */                                                                                     \
    X(kPrinterOK, 0, "ok")                                                                                             \
    /* A profile kind outside the four known ones; nothing was sent. */                                                \
    X(kPrinterBadKind, -1, "unknown profile kind")                                                                     \
    /* An index past the end of a printer enumeration. */                                                              \
    X(kPrinterIndexPastEnd, -43, "index past the end of the printer list")                                             \
    /* The address text names no host: the name service knows no address for it, */                                    \
    /* or gave none within the link's time-out. */                                                                     \
    X(kPrinterLookupFailed, -3170, "the printer's address could not be resolved")                                      \
    /* A socket could not be made or set up (descriptors exhausted, an address family the system lacks). */            \
    X(kPrinterSystemError, -3157, "the transport could not be set up")                                                 \
    /* A file name or pattern holds a quote or a control character that would */                                       \
    /* break out of its PJL command; nothing was sent. */                                                              \
    X(kPrinterBadArgument, -3221, "a name that cannot go into a PJL command")                                          \
    /* A UDP receive found nothing queued; discovery polls again. */                                                   \
    X(kPrinterNoData, -3162, "no data queued")                                                                         \
    /* The printer closed its end of the link, in order or not. */                                                     \
    X(kPrinterClosedByPeer, -3158, "the printer closed the link")                                                      \
    /* Sending or receiving failed for another reason of the system's. */                                              \
    X(kPrinterIOError, -3204, "input/output error on the link")                                                        \
    /* No route to the network of the address. */                                                                      \
    X(kPrinterNetworkUnreachable, -3250, "the network is unreachable")                                                 \
    /* The printer reset the link. */                                                                                  \
    X(kPrinterConnectionReset, -3253, "the printer reset the link")                                                    \
    /* An answer longer than any real one: a text part past 4 MiB or a body */                                         \
    /* announced past 16 MiB (PrinterConnection::kAnswerTextLimit, kAnswerBodyLimit). */                               \
    X(kPrinterAnswerTooLong, -3239, "the printer's answer is longer than any real one")                                \
    /* Read or Write without an open link. */                                                                          \
    X(kPrinterNotConnected, -3256, "no link is open")                                                                  \
    /* The printer stayed silent for 20 seconds (the death timer expired). */                                          \
    X(kPrinterTimedOut, -3259, "the printer did not answer in time")                                                   \
    /* Nothing listens on the printer's port. */                                                                       \
    X(kPrinterConnectionRefused, -3260, "the printer refused the connection")                                          \
    /* No route to the host itself. */                                                                                 \
    X(kPrinterHostUnreachable, -3264, "the printer's host is unreachable")                                             \
    /* What the printer sent is not the answer to the request: neither its echo nor */                                 \
    /* an unsolicited status block. */                                                                                 \
    X(kPrinterUnexpectedAnswer, -3269, "the printer's answer is not the answer to the request")                        \
    /* An answer still unfinished when its overall time ran out */                                                     \
    /* (PrinterConnection::kAnswerDeadlineTicks), however steadily its bytes came. */                                  \
    X(kPrinterAnswerTooSlow, -3270, "the printer's answer took longer than any real one")                              \
    /* The USB statuses below have no older number; the plug-in's own (libusb's) */                                    \
    /* are mapped onto them and the ones above by PrinterStatusFromUSBComm. */                                         \
    /* No USB plug-in file in the resource folder. */                                                                  \
    X(kPrinterPluginMissing, -3280, "the USB plug-in is not installed")                                                \
    /* The plug-in file does not load, or lacks one of its seven functions. */                                         \
    X(kPrinterPluginUnusable, -3281, "the USB plug-in cannot be used")                                                 \
    /* No attached USB printer has that address, or it was unplugged. */                                               \
    X(kPrinterNoDevice, -3282, "the USB printer is not attached")                                                      \
    /* The system does not let this user open the USB printer. */                                                      \
    X(kPrinterAccessDenied, -3283, "no permission to use the USB printer")                                             \
    /* Another program holds the USB printer's interface. */                                                           \
    X(kPrinterDeviceBusy, -3284, "another program holds the USB printer")                                              \
    /* The plug-in refused an address it cannot read or a handle it never gave. */                                     \
    X(kPrinterBadDeviceRequest, -3285, "the USB plug-in refused the address or handle")                                \
    /* The local profile file stopped giving its bytes while they were sent */                                         \
    /* (another program cut it short); the link was dropped mid-download. */                                           \
    X(kPrinterProfileUnreadable, -3286, "the local profile file could not be read to its end")                         \
    /* Cancel() stopped the exchange (the user, a quit or another thread); the link */                                 \
    /* was dropped. */                                                                                                 \
    X(kPrinterCancelled, -3287, "the exchange was cancelled")

enum PrinterStatus : int32_t {
#define TESSEL_PRINTER_STATUS_ENUM(name, value, text) name = value,
    TESSEL_PRINTER_STATUS_LIST(TESSEL_PRINTER_STATUS_ENUM)
#undef TESSEL_PRINTER_STATUS_ENUM
};

// "kPrinterTimedOut (-3259): the printer did not answer in time"; a value
// outside the list reads "status N". For tests and traces, not for users.
QString PrinterStatusToString(int32_t status);

// The status for a POSIX errno value from a socket call.
PrinterStatus PrinterStatusFromErrno(int error);

// A transport's byte count or status as a status: a count is success.
inline PrinterStatus PrinterStatusFromCount(int32_t countOrStatus)
{
    return countOrStatus >= 0 ? kPrinterOK : PrinterStatus(countOrStatus);
}
