#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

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

// The answer's bytes as text: a leading byte-order mark picks the byte order
// and is dropped, otherwise big-endian. Nothing when the bytes are not
// UTF-16 (an odd count). An empty answer is an empty, non-null text: a
// printer that stores no profile.
std::optional<QString> DecodeCatalogueText(const QByteArray& bytes);

// Appends one record to list per section head, in the text's order.
void ParseProfileCatalogue(const QString& text, ProfileList& list);

// True when a line of text starts with "[Error]" in any letter case, as the
// printer answers a number check for a number it does not have. A comment
// that merely mentions "[error]" further along its line is no error.
bool CatalogueReportsError(const QString& text);

// A range of text, as start and length.
struct TextRange {
    qsizetype start = 0;
    qsizetype length = 0;
};

// The part of line after match: from the end of the match to the end of
// the line.
TextRange RemainderRange(TextRange match, TextRange line);
