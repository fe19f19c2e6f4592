// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <QString>

// The user's language choices as the profile model needs them: the language
// and country that pick a localised record of a profile's text tags, the
// locale that formats dates, and whether the primary UI language is Japanese
// (which decides the symbol set of the printer's info file).
struct UserLocale {
    QString language; // the whole code, "en" or "fil"
    QString country; // two letters, "GB"; empty when the locale names no region
    QLocale dateLocale;
    bool japanese = false;
};

// Read from QLocale: the first UI language, the region of the locale's name
// ("en_GB"), the default locale.
UserLocale SystemUserLocale();

// The locale the profile model reads: the system's unless a test installed
// another. Main thread only.
const UserLocale& CurrentUserLocale();
// Installs locale as the current one; null restores the system's. The caller
// keeps ownership and must restore before destroying it.
void SetUserLocale(const UserLocale* locale);

// Installs a locale for its own lifetime (tests).
class ScopedUserLocale {
public:
    explicit ScopedUserLocale(UserLocale locale);
    ~ScopedUserLocale();
    ScopedUserLocale(const ScopedUserLocale&) = delete;
    ScopedUserLocale& operator=(const ScopedUserLocale&) = delete;

private:
    UserLocale mLocale;
    const UserLocale* mPrevious;
};
