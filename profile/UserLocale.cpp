// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/UserLocale.h"

#include <QRegularExpression>
#include <QStringList>

namespace {
const UserLocale* gUserLocale = nullptr;
} // namespace

namespace {

// The language code of a UI language ("fil" of "fil-PH", "zh" of
// "zh-Hant-TW"): the whole code, of two letters or three. Cut to two, a
// three-letter code would name another language ("fi" for Filipino).
QString LanguageCode(const QString& uiLanguage)
{
    const qsizetype end = uiLanguage.indexOf(QRegularExpression(QStringLiteral("[-_]")));
    return end < 0 ? uiLanguage : uiLanguage.left(end);
}

} // namespace

UserLocale SystemUserLocale()
{
    const QLocale locale;
    const QString language = LanguageCode(locale.uiLanguages().value(0));

    UserLocale user;
    user.language = language;
    // QLocale names are "language_region" ("en_GB", "fil_PH"); "C" has no
    // region, and then no localised record matches on country.
    const QString name = locale.name();
    const qsizetype separator = name.indexOf(QLatin1Char('_'));
    if (separator > 0)
        user.country = name.mid(separator + 1);
    user.dateLocale = locale;
    user.japanese = language == QLatin1String("ja");
    return user;
}

const UserLocale& CurrentUserLocale()
{
    if (gUserLocale)
        return *gUserLocale;
    static const UserLocale sSystem = SystemUserLocale();
    return sSystem;
}

void SetUserLocale(const UserLocale* locale) { gUserLocale = locale; }

ScopedUserLocale::ScopedUserLocale(UserLocale locale) : mLocale(std::move(locale)), mPrevious(gUserLocale)
{
    SetUserLocale(&mLocale);
}

ScopedUserLocale::~ScopedUserLocale() { SetUserLocale(mPrevious); }
