#include "profile/UserLocale.h"

#include <QStringList>

namespace {
const UserLocale* gUserLocale = nullptr;
} // namespace

UserLocale SystemUserLocale()
{
    const QLocale locale;
    const QString firstLanguage = locale.uiLanguages().value(0);

    UserLocale user;
    user.language = firstLanguage.left(2);
    // QLocale names are "language_region" ("en_GB"); "C" has no region, and
    // then no localised record matches on country.
    const QString name = locale.name();
    if (name.size() >= 5 && name[2] == QLatin1Char('_'))
        user.country = name.mid(3, 2);
    user.dateLocale = locale;
    user.japanese = firstLanguage.startsWith(QLatin1String("ja"));
    return user;
}

const UserLocale& CurrentUserLocale()
{
    if (gUserLocale)
        return *gUserLocale;
    static const UserLocale sSystem = SystemUserLocale();
    return sSystem;
}

void SetUserLocale(const UserLocale* locale)
{
    gUserLocale = locale;
}

ScopedUserLocale::ScopedUserLocale(UserLocale locale)
    : mLocale(std::move(locale))
    , mPrevious(gUserLocale)
{
    SetUserLocale(&mLocale);
}

ScopedUserLocale::~ScopedUserLocale()
{
    SetUserLocale(mPrevious);
}

QString GetSystemLanguage()
{
    return CurrentUserLocale().language;
}

QString GetSystemCountryCode()
{
    return CurrentUserLocale().country;
}
