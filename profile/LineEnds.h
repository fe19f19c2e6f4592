// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What ends a line in the texts a printer keeps for us: the catalogue it
// answers with and the info files we write into it. One definition for both,
// so that a user's text can never hold a line end that the writer lets
// through and the reader splits at.
//
// LF, CR (alone or before LF), and the Unicode line and paragraph separators.
constexpr bool IsCatalogueLineEnd(char16_t u)
{
    // Most characters lie between CR and the separators: one test for them.
    if (u > u'\r' && u < u'\u2028')
        return false;
    return u == u'\n' || u == u'\r' || u == u'\u2028' || u == u'\u2029';
}
