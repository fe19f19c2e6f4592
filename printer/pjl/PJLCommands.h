// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "profile/ZanType.h"

#include <QByteArray>
#include <cstdint>

// The PJL command lines this system sends, each one "@PJL" line ending in
// CR LF, and the printer directories they name. Printer paths start with the
// volume prefix "1:" and use literal backslashes.

// The UEL that frames every job.
inline constexpr char kPJLUniversalExit[] = "\x1b%-12345X";

inline constexpr char kPJLInfoFileSystem[] = "@PJL INFO ZANFILESYS\r\n";
inline constexpr char kPJLInfoRevision[] = "@PJL INFO ZANREVISION\r\n";
inline constexpr char kPJLInfoID[] = "@PJL INFO ID\r\n";
inline constexpr char kPJLInquireICCSupport[] = "@PJL DINQUIRE ZANSUPPORTICCPROFILE\r\n";

// The echo probe; the tick count makes every probe's text different, so an
// echo of an earlier probe is never taken for this one's.
QByteArray PJLEchoCommand(uint32_t tickCount);

// The whole catalogue, numbers 1 to highestID.
QByteArray PJLCatalogueCommand(uint16_t highestID);
// Whether one number of one kind is taken; empty for a kind outside the four.
QByteArray PJLProfileIDCheckCommand(ZanType kind, int32_t profileID);
// The kind word of the number check: "RGB", "PRINTER", "CMYK", "LINK".
QByteArray ProfileIDCheckKindWord(ZanType kind);

// The printer's directory layout comes from the configuration
// ("ZanPrinterPaths"), the same entries a profile's own names are built from.
// The parent of the four kind directories ("1:\...\addon").
QByteArray ProfileParentDirectory();
// The kind's directory word ("rgb", "printer", "cmyk", "linked"); empty for
// a kind outside the four.
QByteArray ProfileDirectoryWord(ZanType kind);
// The full directory of a kind; empty for a kind outside the four.
QByteArray ProfileDirectory(ZanType kind);
// The pattern that matches both files of one profile.
QByteArray ProfileDeletePattern(ZanType kind, int32_t profileID);
// The same pattern for the profile whose file is named profileName
// ("...\rgb\5_Pro_icc" gives "...\rgb\5_*"); empty for a name of another
// form.
QByteArray ProfileDeletePatternForName(const QByteArray& profileName);

// True when name can stand between the double quotes of a NAME="..." field:
// not empty, no double quote and no control character, so it cannot end the
// field or the line and smuggle in a command of its own.
bool IsSafePJLName(const QByteArray& name);

// File-system commands. The caller checks the name with IsSafePJLName.
QByteArray PJLDownloadCommand(uint32_t size, const QByteArray& name);
QByteArray PJLDirectoryListCommand(const QByteArray& directory);
QByteArray PJLMakeDirectoryCommand(const QByteArray& directory);
QByteArray PJLDeleteCommand(const QByteArray& name);
QByteArray PJLWildDeleteCommand(const QByteArray& pattern);
