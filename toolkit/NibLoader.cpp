/*
 * Builds a window from a .ui file with QUiLoader and hands it over only when its top-level widget
 * has the expected name. The bundle variant just works out the path. Each failure comes back as a
 * message naming the file.
 */
#include "toolkit/NibLoader.h"

#include "base/Bundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUiLoader>
#include <QWidget>

Result<QWidget*> LoadWindowFromFile(const QString& path, const QString& windowName)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Failure {QStringLiteral("nib: cannot open %1: %2").arg(path, file.errorString())};

    QUiLoader loader;
    // Icons and other files named by the .ui resolve beside it.
    loader.setWorkingDirectory(QFileInfo(path).absoluteDir());
    QWidget* widget = loader.load(&file);
    if (!widget)
        return Failure {QStringLiteral("nib: %1: %2").arg(path, loader.errorString())};
    // A wrong name is a failure, so the widget, still owned here, is destroyed. Its name is copied
    // first because the message needs it afterwards.
    if (widget->objectName() != windowName) {
        const QString found = widget->objectName();
        delete widget;
        return Failure {QStringLiteral("nib: %1 holds window \"%2\", not \"%3\"").arg(path, found, windowName)};
    }
    return widget;
}

Result<QWidget*> LoadWindowFromNib(const Bundle& bundle, const QString& nibName, const QString& windowName)
{
    return LoadWindowFromFile(bundle.ResourcePath(nibName + QStringLiteral(".ui")), windowName);
}
