// SPDX-License-Identifier: GPL-3.0-or-later
// tessel-progress-modality-probe: the other half of ProgressModalityTest, run
// on a real X server (QT_QPA_PLATFORM=xcb). It shows a window with a button,
// then does what a printer exchange does while it waits: calls
// ProgressDialogBusy in a loop, which shows the progress window after the
// grace period and dispatches events. The test clicks the button through the
// X server meanwhile, and again after the wait. Lines on stdout:
//   button X Y      the button's centre in screen coordinates
//   shown           the progress window is up; the wait lasts 2 s more
//   during N        clicks the button received during the wait
//   ready           the wait is over; the button may be clicked again
//   after N         clicks received in all, once "report" came on stdin

#include "printer/Progress.h"
#include "toolkit/CarbonWindow.h"
#include "windows/CarbonProgressWindow.h"
#include "windows/ProgressWindowSink.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSocketNotifier>
#include <QThread>
#include <QWindow>
#include <cstdio>
#include <unistd.h>

namespace {

void Say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Dispatches events for ms milliseconds, as a window idling would.
void Idle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);

    auto* widget = new QWidget;
    widget->setWindowTitle(QStringLiteral("Other window"));
    widget->setGeometry(80, 80, 300, 160);
    auto* button = new QPushButton(QStringLiteral("Refresh"), widget);
    button->setGeometry(20, 20, 200, 80);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    CarbonWindow window(widget);
    window.Show();
    Idle(500);
    const QPoint centre = button->mapToGlobal(button->rect().center());
    Say(QStringLiteral("button %1 %2").arg(centre.x()).arg(centre.y()));

    // A printer exchange: a reset at its start, then the wait's polls.
    InstallProgressWindow();
    ProgressDialogStatus(QStringLiteral("ProgressConnecting"));
    ProgressDialogReset();
    QElapsedTimer wait;
    wait.start();
    bool shown = false;
    qint64 shownAt = 0;
    while (!shown || wait.elapsed() - shownAt < 2000) {
        ProgressDialogBusy();
        QThread::msleep(5);
        if (!shown && GetProgressDialog()->GetWindowRef()->windowHandle()
            && GetProgressDialog()->GetWindowRef()->windowHandle()->isExposed()) {
            shown = true;
            shownAt = wait.elapsed();
            Say(QStringLiteral("shown"));
        }
        if (wait.elapsed() > 20000)
            break;
    }
    Say(QStringLiteral("during %1").arg(clicks));
    ProgressDialogReset();

    // Clicks held back during the wait must not arrive now either.
    Idle(300);
    Say(QStringLiteral("ready"));
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[64];
        const ssize_t got = read(STDIN_FILENO, line, sizeof line);
        if (got <= 0 || QByteArray(line, int(got)).startsWith("report")) {
            Idle(300);
            Say(QStringLiteral("after %1").arg(clicks));
            QCoreApplication::exit(0);
        }
    });
    const int status = QApplication::exec();
    RemoveProgressWindow();
    return status;
}

// Caches of fontconfig and of the D-Bus client the X platform plug-in opens
// are never freed; they are not ours to find.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }
