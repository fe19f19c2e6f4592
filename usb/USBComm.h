// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The function table of a USB communication plug-in ("USBComm"): a shared
// library in the program's resource folder that exports exactly these seven
// C functions. The printer link (printer/PrinterConnectionUSB) loads it at run
// time; the shipped plug-in drives printer-class interfaces through libusb, and
// the tests build plug-ins of their own with the same table.
//
// Strings handed out by USBCommGetAddress and USBCommGetName belong to the
// plug-in and stay valid until the next "Scan"; callers copy them at once.
// Statuses are 0 for success and negative for failure: the USBComm statuses
// below, which are libusb 1.0's error numbers (the shipped plug-in passes on
// what libusb says). The loader maps them to its own statuses, so that no
// plug-in number is ever read as one of the printer link's.

#include <cstdint>

#if defined(__GNUC__)
#define USBCOMM_EXPORT __attribute__((visibility("default")))
#else
#define USBCOMM_EXPORT
#endif

enum USBCommStatus : int32_t {
    kUSBCommOK = 0,
    kUSBCommIOError = -1,
    kUSBCommInvalidParam = -2, // an address it cannot read, a handle it never gave
    kUSBCommAccess = -3,
    kUSBCommNoDevice = -4, // unplugged, or no such printer
    kUSBCommNotFound = -5,
    kUSBCommBusy = -6,
    kUSBCommTimeout = -7,
    kUSBCommOverflow = -8,
    kUSBCommPipe = -9, // an endpoint halted
    kUSBCommInterrupted = -10,
    kUSBCommNoMemory = -11,
    kUSBCommNotSupported = -12,
    kUSBCommOther = -99,
};

// Plug-ins define USBCOMM_PLUGIN to declare the exports; the loader sees only
// the pointer types below, so that these short C names stay out of its scope.
#ifdef USBCOMM_PLUGIN
extern "C" {

// Enumerates the printers attached now; returns their number or a negative
// status. Indices of GetAddress and GetName refer to the last scan.
USBCOMM_EXPORT int32_t Scan(void);
// A stable address of the index-th printer of the last scan (the same
// printer gives the same address in later scans), or null.
USBCOMM_EXPORT const char* GetAddress(uint32_t index);
// A display name, UTF-8, or null.
USBCOMM_EXPORT const char* GetName(uint32_t index);
// Opens the printer with that address and stores a nonzero handle.
USBCOMM_EXPORT int32_t Open(const char* address, int32_t* handle);
USBCOMM_EXPORT int32_t Close(int32_t handle);
// Copies up to maxLength bytes that the printer has sent; 0 when nothing is
// waiting. Returns promptly: the caller polls it and keeps its own timer.
USBCOMM_EXPORT int32_t Read(int32_t handle, void* buffer, uint32_t maxLength);
// Sends all length bytes; returns the number sent or a negative status.
USBCOMM_EXPORT int32_t Write(int32_t handle, const void* buffer, uint32_t length);

} // extern "C"
#endif

// The same table as function pointer types, for the loader, and the names to
// look them up by.
using USBCommScanProc = int32_t (*)(void);
using USBCommGetAddressProc = const char* (*)(uint32_t);
using USBCommGetNameProc = const char* (*)(uint32_t);
using USBCommOpenProc = int32_t (*)(const char*, int32_t*);
using USBCommCloseProc = int32_t (*)(int32_t);
using USBCommReadProc = int32_t (*)(int32_t, void*, uint32_t);
using USBCommWriteProc = int32_t (*)(int32_t, const void*, uint32_t);

inline constexpr const char* kUSBCommFunctionNames[7] = {
    "Scan", "GetAddress", "GetName", "Open", "Close", "Read", "Write",
};
