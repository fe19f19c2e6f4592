/*
 * Sorts the command line in one pass into tessel's own options, Qt's options and files.
 * ParseLaunchOptions asks QtOption about each option it does not know itself, and passes a match
 * on with its value, so that the value is not taken for a file. Help, version and an unknown
 * option end the pass at once; the clash between --quit and files is tested only after it.
 */
#include "app/LaunchOptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace {

// Qt's options that QApplication reads itself, and whether each takes a value.
const struct {
    // Spelled with one dash, the form QtOption brings an argument to before it compares.
    const char* name;
    bool takesValue;
} kQtOptions[] = {
    {"-platform", true},
    {"-platformpluginpath", true},
    {"-platformtheme", true},
    {"-plugin", true},
    {"-display", true},
    {"-geometry", true},
    {"-qwindowgeometry", true},
    {"-qwindowicon", true},
    {"-qwindowtitle", true},
    {"-session", true},
    {"-name", true},
    {"-style", true},
    {"-stylesheet", true},
    {"-reverse", false},
    {"-widgetcount", false},
    {"-nograb", false},
    {"-dograb", false},
    {"-sync", false},
};

// Needs an argument of at least one character, because it reads the second. "--style" is compared
// from its second dash, as "-style". Without a match it returns null and leaves takesValue alone.
const char* QtOption(const char* argument, bool* takesValue)
{
    for (const auto& option : kQtOptions) {
        // Qt takes "-style" and "--style" alike.
        const char* bare = argument[1] == '-' ? argument + 1 : argument;
        if (std::strcmp(bare, option.name) == 0) {
            *takesValue = option.takesValue;
            return option.name;
        }
    }
    return nullptr;
}

} // namespace

QString LaunchUsage()
{
    return QStringLiteral("Usage: tessel [--open] [FILE...]\n"
                          "       tessel --quit | --help | --version\n"
                          "\n"
                          "Manages the ICC colour profiles stored on a colour printer.\n"
                          "\n"
                          "With no file, opens the main window on the last printer (or the printer\n"
                          "chooser). With files, adds each ICC profile to the printer without showing\n"
                          "the main window, one after another, then quits. While Tessel runs, a second\n"
                          "tessel hands its files to the running program, which adds them and keeps\n"
                          "running.\n"
                          "\n"
                          "Options:\n"
                          "  --open      treat the launch as opening documents, even with no file\n"
                          "  --quit      ask the running Tessel to quit (it saves its settings)\n"
                          "  --help      show this text\n"
                          "  --version   show the version\n"
                          "  --          every argument after this one is a file\n");
}

LaunchOptions ParseLaunchOptions(int argc, char** argv)
{
    LaunchOptions launch;
    // The list borrows argv's pointers and copies no text, so argv must outlive it.
    launch.qtArguments.push_back(argc > 0 ? argv[0] : const_cast<char*>("tessel"));
    bool filesOnly = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        // A lone "-" is not an option and falls through to the files, as does everything after
        // "--".
        if (!filesOnly && argument[0] == '-' && argument[1] != '\0') {
            bool takesValue = false;
            if (std::strcmp(argument, "--") == 0) {
                filesOnly = true;
            } else if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
                launch.action = LaunchOptions::kHelp;
                return launch;
            } else if (std::strcmp(argument, "--version") == 0) {
                launch.action = LaunchOptions::kVersion;
                return launch;
            } else if (std::strcmp(argument, "--quit") == 0) {
                launch.quit = true;
            } else if (std::strcmp(argument, "--open") == 0) {
                launch.openDocuments = true;
            } else if (QtOption(argument, &takesValue)) {
                launch.qtArguments.push_back(argv[i]);
                // With "-style fusion a.icc", the step of i takes "fusion" along, and only a.icc
                // becomes a file. A value missing at the end of the line is left for Qt to deal
                // with.
                if (takesValue && i + 1 < argc)
                    launch.qtArguments.push_back(argv[++i]);
            } else {
                launch.action = LaunchOptions::kError;
                launch.error = QStringLiteral("unknown option %1").arg(QString::fromLocal8Bit(argument));
                return launch;
            }
            continue;
        }
        // Made whole here: a running program that gets them has its own
        // working folder.
        launch.files.append(QFileInfo(QFile::decodeName(argument)).absoluteFilePath());
        launch.openDocuments = true;
    }
    // Tested after the loop, so the order of the arguments does not matter. A bare --open counts
    // as well, since it sets the same flag as a file.
    if (launch.quit && launch.openDocuments) {
        launch.action = LaunchOptions::kError;
        launch.error = QStringLiteral("--quit takes no file");
    }
    // Ends the list as argv is ended, so the argument count is the size less one. The early
    // returns above leave the list without this null.
    launch.qtArguments.push_back(nullptr);
    return launch;
}
