// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/FourCharCode.h"

#include <cstdint>

// The application's commands, as menu items, buttons and the interface files
// carry them. One table for the application, the main window and its
// dialogs; the toolkit's standard ones (OK, Cancel, Quit) are in
// toolkit/CarbonEvents.h.
inline constexpr uint32_t kCommandChoosePrinter = FourCharCode("chng");
inline constexpr uint32_t kCommandAddProfile = FourCharCode("addp");
inline constexpr uint32_t kCommandAddProfiles = FourCharCode("adpm");
inline constexpr uint32_t kCommandDeleteProfile = FourCharCode("delp");
inline constexpr uint32_t kCommandEditComment = FourCharCode("edcm");
inline constexpr uint32_t kCommandExportProfile = FourCharCode("expp");
inline constexpr uint32_t kCommandBackUpPrinter = FourCharCode("bkup");
inline constexpr uint32_t kCommandRestoreBackup = FourCharCode("rstr");
inline constexpr uint32_t kCommandSyncWithFolder = FourCharCode("sync");
// The main window's refresh button, also in the View menu.
inline constexpr uint32_t kCommandRefresh = FourCharCode("refp");
inline constexpr uint32_t kCommandPrinterLog = FourCharCode("plog");
inline constexpr uint32_t kCommandHelp = FourCharCode("ahlp");
inline constexpr uint32_t kCommandPreferences = FourCharCode("pref");
// Sent by the profile list whenever its selection changes.
inline constexpr uint32_t kCommandProfileSelected = FourCharCode("BRSL");
