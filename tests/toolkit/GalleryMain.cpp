// SPDX-License-Identifier: GPL-3.0-or-later
// tessel-gallery: every toolkit control in one window, for people to look at.
//   tessel-gallery                      shows the window
//   tessel-gallery --screenshot FILE    writes a PNG of it and quits
//       --tab N        with tab N of the tab control in front
//       --progress     with the progress window open too (the PNG is then
//                      of the whole screen, for Xvfb)

#include "Gallery.h"

#include "base/Bundle.h"
#include "toolkit/Translations.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Shows every control of the Tessel toolkit."));
    parser.addHelpOption();
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Write a PNG of the window to <file> and quit."),
                                        QStringLiteral("file"));
    parser.addOption(screenshot);
    const QCommandLineOption tab(QStringLiteral("tab"), QStringLiteral("Show tab <n> first."), QStringLiteral("n"));
    parser.addOption(tab);
    const QCommandLineOption progress(QStringLiteral("progress"), QStringLiteral("Open the progress window too."));
    parser.addOption(progress);
    parser.process(application);
    InstallTranslations();

    const Bundle uiBundle(QStringLiteral(TESSEL_SOURCE_DIR "/tests/toolkit/ui"));
    GalleryWindow gallery(uiBundle);
    if (!gallery.IsLoaded()) {
        std::fprintf(stderr, "tessel-gallery: Gallery.ui did not load\n");
        return 1;
    }
    for (const QString& missing : gallery.MissingControls())
        std::fprintf(stderr, "tessel-gallery: no control %s in Gallery.ui\n", qPrintable(missing));
    gallery.GetWindowRef()->move(20, 20);
    gallery.Show();
    if (parser.isSet(tab))
        gallery.Tabs().SetValue(parser.value(tab).toInt());
    if (parser.isSet(progress))
        gallery.HandleCommand(FourCharCode("prgs"));

    if (parser.isSet(screenshot)) {
        const QString file = parser.value(screenshot);
        // Give the window a moment to be laid out and painted first.
        QTimer::singleShot(500, [&] {
            const QPixmap picture = parser.isSet(progress) ? QGuiApplication::primaryScreen()->grabWindow(0)
                                                           : gallery.GetWindowRef()->grab();
            const bool written = picture.save(file, "PNG");
            if (!written)
                std::fprintf(stderr, "tessel-gallery: could not write %s\n", qPrintable(file));
            application.exit(written ? 0 : 1);
        });
    }
    return application.exec();
}

// Caches of fontconfig and of the D-Bus client that Qt's X platform plug-in
// opens are never freed; under the sanitizers they are not ours to report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }
