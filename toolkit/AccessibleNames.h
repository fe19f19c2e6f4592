// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// What a screen reader should say for a label's text: the mnemonic marks
// gone, and a mnemonic in parentheses gone whole. Japanese labels carry the
// letter that way ("アドレス(&A):" reads "アドレス:"); Qt strips only the
// ampersand and would say the letter. "&&" is a literal ampersand.
QString MnemonicFreeText(const QString& text);

// Once per application: every widget that takes its accessible name from a
// label (a button, a check box, a group box's title, a tab, a field named
// by its buddy label, the label itself) is named without the parenthesised
// mnemonic, following the label as it changes; menu items likewise. A name
// set by the program itself is left as it is.
void InstallMnemonicFreeNames();
