// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// What one launch of tessel asks for, read from its command line before any
// QApplication exists (so --help, --version and a hand-off to a running
// program need no display).
//
//   tessel                 open application
//   tessel FILE...         open documents: add each file, then quit
//   tessel --open [FILE...] the same; the list may be empty
//   tessel --quit          the quit event, for a running program
//   tessel --help | --version
//
// Qt's own options (-platform, -session, ...) are passed through untouched.
struct LaunchOptions {
    enum Action { kRun, kHelp, kVersion, kError };
    Action action = kRun;
    bool openDocuments = false;
    bool quit = false;
    // Absolute paths, in the order given.
    QStringList files;
    // Why the command line was refused (kError).
    QString error;
    // The arguments QApplication gets: the program name and Qt's options.
    std::vector<char*> qtArguments;
};

LaunchOptions ParseLaunchOptions(int argc, char** argv);

// The --help text.
QString LaunchUsage();
