// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/LaunchOptions.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace {

// Qt's options that QApplication reads itself, and whether each takes a value.
const struct {
    const char* name;
    // When true, the word that follows belongs to the option and is not a file.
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

// Returns the table's spelling of a Qt option, or nullptr, and sets takesValue only on a match.
// The argument must start with "-", so that reading its second character stays inside the string.
// For "--style" bare points at the second dash and compares as "-style".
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

// tessel's own options: what the parser takes and what --help lists.
const struct {
    // Written without dashes, as QCommandLineOption takes them; LaunchUsage puts the dashes back.
    QStringList names;
    const char* description;
} kLaunchOptions[] = {
    {{QStringLiteral("open")}, "treat the launch as opening documents, even with no file"},
    {{QStringLiteral("quit")}, "ask the running Tessel to quit (it saves its settings)"},
    {{QStringLiteral("h"), QStringLiteral("help")}, "show this text"},
    {{QStringLiteral("version")}, "show the version"},
};

} // namespace

// Lists the options from the same table that feeds the parser, so an option added there appears in
// both.
QString LaunchUsage()
{
    QString text = QStringLiteral("Usage: tessel [--open] [FILE...]\n"
                                  "  or:  tessel --quit | --help | --version\n"
                                  "\n"
                                  "Manages the ICC colour profiles stored on a colour printer.\n"
                                  "\n"
                                  "With no file, opens the main window on the last printer (or the printer\n"
                                  "chooser). With files, adds each ICC profile to the printer without showing\n"
                                  "the main window, one after another, then quits. While Tessel runs, a second\n"
                                  "tessel hands its files to the running program, which adds them and keeps\n"
                                  "running.\n"
                                  "\n"
                                  "Options:\n");
    for (const auto& option : kLaunchOptions) {
        QStringList names;
        // One letter gets one dash, a longer name two: "h" and "help" become "-h, --help".
        for (const QString& name : option.names)
            names.append((name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name);
        // A width of -10 pads on the right. "-h, --help" fills the ten columns exactly; a longer
        // entry would push its description out of line.
        text += QStringLiteral("  %1  %2\n")
                    .arg(names.join(QStringLiteral(", ")), -10)
                    .arg(QLatin1String(option.description));
    }
    return text + QStringLiteral("  %1  every argument after this one is a file\n").arg(QStringLiteral("--"), -10);
}

// Reads the line twice: QCommandLineParser finds tessel's own options and the files, then a walk
// over argv picks out the words for QApplication. Help, version and a failed parse return before
// that walk, so qtArguments then holds the program name alone, with no closing null.
LaunchOptions ParseLaunchOptions(int argc, char** argv)
{
    LaunchOptions launch;
    launch.qtArguments.push_back(argc > 0 ? argv[0] : const_cast<char*>("tessel"));
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    QCommandLineParser parser;
    // Qt's own options are single-dash words ("-platform"), not letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const auto& option : kLaunchOptions)
        parser.addOption(QCommandLineOption(option.names));
    // Declared to the parser only so that it accepts them and does not take their values for
    // files; nothing here asks for what they were set to.
    for (const auto& option : kQtOptions) {
        QCommandLineOption qt(QString::fromLatin1(option.name + 1));
        if (option.takesValue)
            qt.setValueName(QStringLiteral("VALUE"));
        qt.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qt);
    }
    // parse only reports failure, where process would print and exit. The result is held back so
    // that --help still works beside an unknown option.
    const bool parsed = parser.parse(arguments);
    // Help and version win over whatever else the line holds.
    const qsizetype end = arguments.indexOf(QStringLiteral("--"));
    // Looks only at the words between the program name and "--". For "tessel --open -- -h", end is
    // 2 and one word is kept, "--open", so "-h" stays a file name. A length of -1 takes everything
    // to the end.
    const QStringList options = arguments.mid(1, end < 0 ? -1 : end - 1);
    if (options.contains(QStringLiteral("--help")) || options.contains(QStringLiteral("-h"))) {
        launch.action = LaunchOptions::kHelp;
        return launch;
    }
    if (options.contains(QStringLiteral("--version"))) {
        launch.action = LaunchOptions::kVersion;
        return launch;
    }
    if (!parsed) {
        launch.action = LaunchOptions::kError;
        launch.error = parser.unknownOptionNames().isEmpty()
            ? QStringLiteral("an option is missing its value")
            : QStringLiteral("unknown option %1%2")
                  .arg(parser.unknownOptionNames().first().size() == 1 ? "-" : "--",
                       parser.unknownOptionNames().first());
        return launch;
    }
    launch.quit = parser.isSet(QStringLiteral("quit"));
    launch.openDocuments = parser.isSet(QStringLiteral("open"));
    for (const QString& file : parser.positionalArguments()) {
        // Made whole here: a running program that gets them has its own
        // working folder.
        launch.files.append(QFileInfo(file).absoluteFilePath());
        // A file alone makes this an open-documents launch, without --open.
        launch.openDocuments = true;
    }
    // Also refuses --quit with --open and no file. There is no return here, so the Qt arguments
    // are still collected.
    if (launch.quit && launch.openDocuments) {
        launch.action = LaunchOptions::kError;
        launch.error = QStringLiteral("--quit takes no file");
    }
    // QApplication reads Qt's options itself, from the words as given.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        bool takesValue = false;
        if (argv[i][0] == '-' && QtOption(argv[i], &takesValue)) {
            // These are argv's own pointers, not copies, so argv must outlive the result.
            launch.qtArguments.push_back(argv[i]);
            if (takesValue && i + 1 < argc)
                launch.qtArguments.push_back(argv[++i]);
        }
    }
    // Ends the list with a null as argv has; the argument count is therefore one less than the
    // vector's size.
    launch.qtArguments.push_back(nullptr);
    return launch;
}
