// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

class ProfileList;

// The printer's profile catalogue: UTF-16 text in an INI-like layout.
//
//   [RGB1]                  a record of that kind and number; the heads are
//   FileName=Office.icc     "[RGB", "[CMYK", "[PRINTER" and "[LINKED"
//   Comment=Proof A
//   [Error]                 from here on key lines are ignored
//   Status=NotFound
//
// A head's number is its leading digits (0 when there are none); a signed
// number or one past 65535 is none, and that whole section is skipped.
// Heads and keys count only at the very start of a line and only in this
// letter case. Lines end with LF, CR, CR LF, U+2028 or U+2029
// (IsCatalogueLineEnd, profile/LineEnds.h, which the info-file writer keeps
// out of every user's text).

// Why the decoder refused an answer or skipped a section.
enum class CatalogueRefusal : uint8_t {
    kOddByteCount, // the answer is no UTF-16
    kSignedNumber, // "[RGB-1]", "[RGB+1]"
    kNumberPastHighest, // "[RGB65536]": past 65535
};

// The reason as a developer reads it in a trace or a failed test
// ("catalogue: ..."); users see the alert chosen from the outcome instead.
const char* CatalogueRefusalText(CatalogueRefusal refusal);

// The answer's bytes as text: a leading byte-order mark picks the byte order
// and is dropped, otherwise big-endian. Nothing when the bytes are not
// UTF-16 (an odd count); then refusal, when given, is set to why. An empty
// answer is an empty, non-null text: a printer that stores no profile.
std::optional<QString> DecodeCatalogueText(const QByteArray& bytes, CatalogueRefusal* refusal = nullptr);

// A section head whose section was skipped, keys and all.
struct CatalogueSkip {
    qsizetype line = 0; // of the head, 1 for the text's first line
    CatalogueRefusal refusal = CatalogueRefusal::kSignedNumber;

    friend bool operator==(const CatalogueSkip&, const CatalogueSkip&) = default;
};

// Appends one record to list per section head, in the text's order; a head
// whose number is none makes no record and, when skipped is given, is
// appended there with the reason.
void ParseProfileCatalogue(const QString& text, ProfileList& list, std::vector<CatalogueSkip>* skipped = nullptr);

// True when a line of text starts with "[Error]" in any letter case, as the
// printer answers a number check for a number it does not have. A comment
// that merely mentions "[error]" further along its line is no error.
bool CatalogueReportsError(const QString& text);

// A range of text, as start and length.
struct TextRange {
    qsizetype start = 0;
    qsizetype length = 0;
};
