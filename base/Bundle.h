// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// The program's resource folder: the information dictionary (Info.json), the
// per-language string tables (<lang>.lproj/Localizable.json) and per-language
// overrides of the dictionary (<lang>.lproj/InfoPlist.json), interface files,
// help pages and the USB plug-in.
//
// The main bundle is share/tessel/ beside the executable's bin/ folder, in the
// build tree as in an installed tree; its plug-ins (architecture-dependent)
// live apart, in lib/tessel/. A program whose main bundle is missing says
// where it looked and exits 1 rather than run on empty tables. Tests may
// build a bundle over a folder of their own, which then holds its plug-ins
// too. A bundle is read once and never written; values it hands out stay
// valid for its lifetime (the main bundle lives as long as the process).
class Bundle {
public:
    // uiLanguages as QLocale::uiLanguages() gives them ("ja-JP", "en"); the
    // first one with a table in the folder wins, else English.
    explicit Bundle(const QString& resourceDir, const QStringList& uiLanguages = {});
    Bundle(const QString& resourceDir, const QStringList& uiLanguages, const QString& plugInDir);

    static const Bundle& Main();

    const QString& ResourceDir() const { return mResourceDir; }
    QString ResourcePath(const QString& name) const;
    QString PlugInPath(const QString& name) const;

    // The bundle identifier: the application ID and the preferences domain.
    QString Identifier() const;
    const QString& Language() const { return mLanguage; }

    const QJsonObject& InfoDictionary() const { return mInfo; }

    // A value of the information dictionary as seen through the chosen
    // language: that language's override first, then the dictionary itself.
    std::optional<QJsonValue> GetValueForInfoDictionaryKey(const QString& key) const;

    // The string table entry for key, or the key itself when there is none.
    QString CopyLocalizedString(const QString& key) const;

private:
    QString mResourceDir;
    QString mPlugInDir;
    QString mLanguage;
    QJsonObject mInfo;
    QJsonObject mInfoOverrides;
    // Read at the first lookup: a run of the command-line tool that ends
    // well prints no message, and parsing the table was a seventh of its
    // start.
    struct StringTable;
    std::shared_ptr<StringTable> mStrings;
};

// The folder of the running executable, found without a QCoreApplication
// (the command-line tool and the fuzz targets have none).
QString ExecutableDir();
