// SPDX-License-Identifier: GPL-3.0-or-later
// tesselctl: the command-line face of Tessel, for scripts and for many printers.

#include "Command.h"

#include "base/LocalText.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tesselctl"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TESSEL_VERSION));
    UseMainBundleForMessages();
    return RunCommandLine(application.arguments().mid(1));
}
