// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/HandOff.h"
#include "app/LaunchOptions.h"
#include "app/TesselApp.h"

#include "base/Bundle.h"
#include "base/LocalText.h"
#include "toolkit/Translations.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

void Print(FILE* stream, const QString& text) { std::fputs(text.toLocal8Bit().constData(), stream); }

// Gives the program its icon once the first window has painted: reading the
// SVG loads its icon engine, which the first paint need not wait for.
class IconAfterFirstPaint final : public QObject {
public:
    explicit IconAfterFirstPaint(QString path) : mPath(std::move(path)) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] { QApplication::setWindowIcon(QIcon(mPath)); });
        }
        return false;
    }

private:
    QString mPath;
};

} // namespace

int main(int argc, char** argv)
{
    LaunchOptions launch = ParseLaunchOptions(argc, argv);
    switch (launch.action) {
    case LaunchOptions::kHelp: Print(stdout, LaunchUsage()); return 0;
    case LaunchOptions::kVersion:
        Print(stdout, QStringLiteral("tessel %1\n").arg(QStringLiteral(TESSEL_VERSION)));
        return 0;
    case LaunchOptions::kError:
        Print(stderr, QStringLiteral("tessel: %1 (see tessel --help)\n").arg(launch.error));
        return 1;
    case LaunchOptions::kRun: break;
    }

    // A program already running takes this launch's files or quit request.
    Result<QString> socketPath = HandOffSocketPath();
    if (!socketPath) {
        Print(stderr, QStringLiteral("tessel: %1; not using it for the hand-off\n").arg(socketPath.reason()));
    } else {
        HandOffRequest request;
        request.files = launch.files;
        request.quit = launch.quit;
        request.activate = !launch.quit && !launch.openDocuments;
        QString error;
        switch (SendHandOff(socketPath.value(), request, &error)) {
        case HandOffDelivery::kDelivered: return 0;
        case HandOffDelivery::kRefused:
            // Whoever listens there is not to be trusted, and the path is
            // taken: this launch runs on its own.
            Print(stderr, QStringLiteral("tessel: not handing over: %1\n").arg(error));
            socketPath = Failure {error};
            break;
        case HandOffDelivery::kNoRunningProgram: break;
        }
    }
    if (launch.quit) {
        // Nothing running has nothing to quit; one that may run where this
        // launch cannot reach it has not been asked.
        if (socketPath)
            return 0;
        Print(stderr, QStringLiteral("tessel: cannot reach a running Tessel, so none was asked to quit\n"));
        return 1;
    }

    int qtArgc = static_cast<int>(launch.qtArguments.size()) - 1;
    QApplication application(qtArgc, launch.qtArguments.data());
    QApplication::setApplicationName(QStringLiteral("tessel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tessel"));
    QApplication::setApplicationVersion(QStringLiteral(TESSEL_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tessel.Tessel"));
    // The same picture as the installed hicolor icon; a theme lookup would
    // cost every start.
    IconAfterFirstPaint icon(Bundle::Main().ResourcePath(QStringLiteral("icons/org.tessel.Tessel.svg")));
    InstallTranslations();
    UseMainBundleForMessages();

    {
        TesselApp tessel(Bundle::Main());
        if (socketPath)
            tessel.ListenForHandOff(socketPath.value());
        tessel.PostLaunchEvent(launch.openDocuments, launch.files);
        tessel.Run();
    }
    return 0;
}
