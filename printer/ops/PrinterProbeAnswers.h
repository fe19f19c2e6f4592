// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

// What the printer's answers to the capability probes say, apart from the
// exchange that fetched them. Each takes the answer as the PJL answer reader
// delivers it: the echoed command line dropped, up to the form feed.

// "HDD0" or "SD0" anywhere in the file-system answer, in this letter case.
bool FileSystemAnswerHasVolume(const QByteArray& answer);

// "CMSMDL" anywhere in the revision answer.
bool RevisionAnswerHandlesProfiles(const QByteArray& answer);

// The bytes before the first CR LF; the whole answer when it has none.
QByteArray FirstAnswerLine(const QByteArray& answer);

// The first line of the ID answer: UTF-8 when the bytes are UTF-8, else
// Latin-1, as the ICC reader takes the 8-bit texts of profiles.
QString ModelNameFromIDAnswer(const QByteArray& answer);

// The ICC versions a printer takes, in the layout of an ICC header's version
// field.
struct ICCVersionRange {
    uint32_t min = 0;
    uint32_t max = 0;

    friend bool operator==(const ICCVersionRange&, const ICCVersionRange&) = default;
};

// The first line of the ICC-support answer: "0200-0420" is 2.0.0 to 4.2.0,
// each group of four read as hexadecimal up to its first other character
// (the fifth is a separator and not looked at). Refused when the leading
// decimal number is 0 or less or missing ("?", "0", "-1"): the printer
// states no range, and the default one holds.
Result<ICCVersionRange> ParseICCSupportLine(const QByteArray& line);

// The free bytes in the file-system answer: the decimal number after the
// field that follows the volume line's TAB "1:" TAB, saturating at the
// largest 64-bit value. Refused when there is no volume line, no TAB after
// its field, or no digit after that TAB.
Result<uint64_t> ParseFreeSpace(const QByteArray& answer);
