// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/Translations.h"

#include "base/Bundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QList>
#include <QPointer>
#include <QTranslator>

namespace {

// Those of the last call, so that a second call replaces rather than stacks.
QList<QPointer<QTranslator>>& InstalledTranslators()
{
    // Built on first use and shared by every later call. The QPointers turn null when the
    // application deletes its child translators, so an entry may be stale but never dangling.
    static QList<QPointer<QTranslator>> sInstalled;
    return sInstalled;
}

bool Install(const QString& directory, const QString& fileName)
{
    // Owned by the application from the start; a file that fails to load or install is deleted
    // here and never reaches the list.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(fileName, directory) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    InstalledTranslators().append(translator);
    return true;
}

} // namespace

bool InstallTranslations(const Bundle& bundle, const QString& qtTranslationsDir)
{
    // Returns before touching the list: without an application there is nothing to install into.
    if (!QCoreApplication::instance())
        return false;
    // Deleting a QTranslator also uninstalls it. This comes before the English check, so a change
    // from German to English drops the German texts.
    for (const QPointer<QTranslator>& translator : std::as_const(InstalledTranslators()))
        delete translator.data();
    InstalledTranslators().clear();

    const QString language = bundle.Language();
    if (language == QLatin1String("en"))
        return true;

    const QString qtDir =
        qtTranslationsDir.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : qtTranslationsDir;
    bool complete = Install(qtDir, QStringLiteral("qtbase_") + language);

    const QDir ours(bundle.ResourcePath(QStringLiteral("translations")));
    const QStringList files =
        ours.entryList({QStringLiteral("*_") + language + QStringLiteral(".qm")}, QDir::Files, QDir::Name);
    // Install stands left of && so that one failed file does not keep the rest from loading. With
    // no matching files the result is that of Qt's own file.
    for (const QString& file : files)
        complete = Install(ours.path(), file) && complete;
    return complete;
}

bool InstallTranslations() { return InstallTranslations(Bundle::Main()); }
