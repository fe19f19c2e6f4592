// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestBundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <map>

// Gives tests their resource bundles: one over the source tree's resources, built on first use and
// kept per language in a static map, so the reference stays valid for later calls, or one over a
// temporary folder that the test fills with JSON files before it calls Make.
const Bundle& ShippedBundle(const QString& language)
{
    static std::map<QString, std::unique_ptr<Bundle>> sBundles;
    auto& slot = sBundles[language];
    if (!slot)
        slot = std::make_unique<Bundle>(QStringLiteral(TESSEL_SOURCE_DIR "/resources"), QStringList {language});
    return *slot;
}

ScratchBundle::ScratchBundle() = default;

void ScratchBundle::Write(const QString& name, const QByteArray& bytes)
{
    const QString path = mDir.filePath(name);
    // The strings files sit in a folder such as "en.lproj", which open would not create.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Truncate lets a second write of the same name replace the first.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

void ScratchBundle::WriteInfo(const QByteArray& json) { Write(QStringLiteral("Info.json"), json); }

void ScratchBundle::WriteStrings(const QString& language, const QByteArray& json)
{
    Write(language + QStringLiteral(".lproj/Localizable.json"), json);
}

void ScratchBundle::WriteInfoOverrides(const QString& language, const QByteArray& json)
{
    Write(language + QStringLiteral(".lproj/InfoPlist.json"), json);
}

Bundle ScratchBundle::Make(const QString& language) const { return Bundle(mDir.path(), QStringList {language}); }
