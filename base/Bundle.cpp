// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Bundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocale>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

// A file that cannot be opened, malformed JSON and a top level that is not an object all give the
// same empty object, so callers cannot tell them apart.
QJsonObject ReadJsonObject(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A malformed table reads as empty: every lookup then falls back to its key.
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Tests only that the language's .lproj folder exists, not the tables inside it. The closing "en"
// is returned without that test.
QString ChooseLanguage(const QString& dir, const QStringList& uiLanguages)
{
    for (const QString& tag : uiLanguages) {
        // Keeps only the part before the first hyphen or underscore, in lower case: "ja-JP" and
        // "ja_JP" both become "ja", which looks for ja.lproj.
        const QString language = tag.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0).toLower();
        if (!language.isEmpty() && QFileInfo::exists(dir + QLatin1Char('/') + language + QStringLiteral(".lproj")))
            return language;
    }
    return QStringLiteral("en");
}

} // namespace

// A once_flag can be neither copied nor moved, so Bundle holds this through a shared_ptr; copies
// of a bundle then share one table, parsed at most once.
struct Bundle::StringTable {
    explicit StringTable(QString file) : path(std::move(file)) {}
    const QJsonObject& Get()
    {
        std::call_once(read, [this] { table = ReadJsonObject(path); });
        return table;
    }

    const QString path;
    std::once_flag read;
    QJsonObject table;
};

QString ExecutableDir() { return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath(); }

Bundle::Bundle(const QString& resourceDir, const QStringList& uiLanguages)
    : Bundle(resourceDir, uiLanguages, resourceDir)
{
}

// The initialisers run in the order the header declares the members: ResourcePath needs
// mResourceDir, and the last two paths need mLanguage, so those must stay declared first.
Bundle::Bundle(const QString& resourceDir, const QStringList& uiLanguages, const QString& plugInDir)
    : mResourceDir(QDir::cleanPath(resourceDir)), mPlugInDir(QDir::cleanPath(plugInDir)),
      mLanguage(ChooseLanguage(mResourceDir, uiLanguages.isEmpty() ? QLocale().uiLanguages() : uiLanguages)),
      mInfo(ReadJsonObject(ResourcePath(QStringLiteral("Info.json")))),
      mInfoOverrides(ReadJsonObject(ResourcePath(mLanguage + QStringLiteral(".lproj/InfoPlist.json")))),
      mStrings(std::make_shared<StringTable>(ResourcePath(mLanguage + QStringLiteral(".lproj/Localizable.json"))))
{
}

namespace {

// A program copied away from its tree would otherwise show raw keys and
// limits of zero; the information dictionary is the one file every program
// reads, so its absence names the problem.
Bundle MainOrExit()
{
    const QString executableDir = ExecutableDir();
    Bundle bundle(executableDir + QStringLiteral("/" TESSEL_RESOURCE_DIR_FROM_BIN), {},
                  executableDir + QStringLiteral("/" TESSEL_PLUGIN_DIR_FROM_BIN));
    // A missing Info.json reads as an empty object, whose identifier is an empty string; a file
    // without that key stops the program here too.
    if (bundle.Identifier().isEmpty()) {
        const QString program = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).fileName();
        std::fprintf(stderr, "%s: cannot find the resource folder: looked in %s\n", qPrintable(program),
                     qPrintable(bundle.ResourceDir()));
        std::exit(1);
    }
    return bundle;
}

} // namespace

const Bundle& Bundle::Main()
{
    static const Bundle sMain = MainOrExit();
    return sMain;
}

QString Bundle::ResourcePath(const QString& name) const { return mResourceDir + QLatin1Char('/') + name; }

QString Bundle::PlugInPath(const QString& name) const { return mPlugInDir + QLatin1Char('/') + name; }

// Reads mInfo directly, so a language's override cannot change the identifier.
QString Bundle::Identifier() const { return mInfo.value(QStringLiteral("CFBundleIdentifier")).toString(); }

std::optional<QJsonValue> Bundle::GetValueForInfoDictionaryKey(const QString& key) const
{
    // Tests for the key, not its value, so an override of JSON null still hides the dictionary's
    // entry.
    if (auto it = mInfoOverrides.constFind(key); it != mInfoOverrides.constEnd())
        return *it;
    if (auto it = mInfo.constFind(key); it != mInfo.constEnd())
        return *it;
    return std::nullopt;
}

QString Bundle::CopyLocalizedString(const QString& key) const
{
    // A missing key yields an undefined value, so it falls back to the key just as a non-string
    // entry does.
    const QJsonValue value = mStrings->Get().value(key);
    return value.isString() ? value.toString() : key;
}
