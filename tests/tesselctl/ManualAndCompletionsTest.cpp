// SPDX-License-Identifier: GPL-3.0-or-later
// The manual pages and completions the build writes, against the options
// the programs' parsers know as their --help shows them: every option is in
// the page and in each shell's completion, and bash completes
// "tesselctl add <TAB>" with profile files.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Compares the built manual pages and shell completions with the options that the programs
// themselves list. Output runs a program, HelpOptions pulls the option names out of its --help
// text, and the tests look for those names in the files that Read loads from the share folder. A
// separate test has bash run the completion function and compares what it offers with expected
// lists. The programs, pages and completions must therefore be built before these tests run.
const QString kShare = QStringLiteral(TESSEL_BUILD_DIR "/share");
const QString kBin = QStringLiteral(TESSEL_BUILD_DIR "/bin");

// Returns standard output alone. A program that does not start gives an empty string rather than a
// failure here, which is why the callers also check how much they parsed.
QString Output(const QString& program, const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The help is parsed by its English wording, such as the "Commands:" heading, so the locale of
    // the person running the tests must not translate it.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
    // Lets a program with a window print its help on a machine without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString Read(const QString& path)
{
    QFile file(path);
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value.
    // After a failed open the text is empty, so the searches in it fail as well.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

// The option names a --help text lists: "-p", "--kind", ...
QStringList HelpOptions(const QString& help)
{
    QStringList names;
    // Matches lines indented by exactly two spaces, so deeper continuation lines are left out. "
    // -p, --printer" captures "-p" and "--printer"; "  --json" captures "--json" and leaves the
    // second group empty. Without MultilineOption, ^ would match at the start of the help and
    // nowhere else.
    const QRegularExpression line(QStringLiteral("^  (-[-\\w]+)(?:, (--[-\\w]+))?"),
                                  QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(help); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        for (int i = 1; i <= 2; ++i) {
            // Drops the empty second group and a bare "--", which the pattern also accepts but
            // which names no option.
            if (!match.captured(i).isEmpty() && match.captured(i) != QLatin1String("--"))
                names.append(match.captured(i));
        }
    }
    return names;
}

// How roff writes a name: hyphens escaped.
QString InRoff(QString name) { return name.replace(QLatin1Char('-'), QStringLiteral("\\-")); }

TEST(ManualAndCompletionsTest, EveryOptionOfTesselctlIsInThePageAndTheCompletions)
{
    const QString tesselctl = kBin + QStringLiteral("/tesselctl");
    const QString page = Read(kShare + QStringLiteral("/man/man1/tesselctl.1"));
    const QString bash = Read(kShare + QStringLiteral("/bash-completion/completions/tesselctl"));
    const QString zsh = Read(kShare + QStringLiteral("/zsh/vendor-completions/_tesselctl"));
    const QString fish = Read(kShare + QStringLiteral("/fish/vendor_completions.d/tesselctl.fish"));
    const QString help = Output(tesselctl, {"--help"});
    // Takes the text from after "Commands:" up to the next blank line, then cuts each line down to
    // its first word: "  add   Some text" becomes "add".
    const QStringList commands = help.section(QStringLiteral("Commands:\n"), 1)
                                     .section(QStringLiteral("\n\n"), 0, 0)
                                     .split('\n', Qt::SkipEmptyParts)
                                     .replaceInStrings(QRegularExpression(QStringLiteral("^  (\\S+).*")), "\\1");
    // With no commands parsed, the loop below would run zero times and the test would pass without
    // checking anything.
    ASSERT_GE(commands.size(), 10);
    // Options of the top-level help belong to no single command, so they are kept for the loop at
    // the end.
    QStringList everywhere = HelpOptions(help);
    for (const QString& command : commands) {
        SCOPED_TRACE(command.toStdString());
        // The quote is left open because the heading may go on with the command's arguments.
        EXPECT_TRUE(page.contains(".SS \"tesselctl " + command)) << "no section for the command";
        EXPECT_TRUE(fish.contains("-a " + command + " ")) << "fish does not offer the command";
        EXPECT_TRUE(zsh.contains("'" + command + ":")) << "zsh does not offer the command";
        // The name stands in a word list, followed by a space or, as the last word, by the closing
        // quote.
        EXPECT_TRUE(bash.contains(" " + command + " ") || bash.contains(" " + command + "\"")) << "bash";
        const QStringList options = HelpOptions(Output(tesselctl, {command, "--help"}));
        EXPECT_TRUE(options.contains("--json")) << "every command takes --json";
        for (const QString& option : options) {
            SCOPED_TRACE(option.toStdString());
            EXPECT_TRUE(page.contains(InRoff(option))) << "not in the manual page";
            // The characters around the name keep "--kind" from being found inside a longer
            // option; the closing parenthesis covers the end of a case pattern. Names hold just
            // hyphens and word characters, so they need no escaping here.
            EXPECT_TRUE(bash.contains(QRegularExpression(QStringLiteral("[ \"|]%1[ \"|)]").arg(option))))
                << "not in the bash completion";
            EXPECT_TRUE(zsh.contains("'" + option) || zsh.contains("*" + option)) << "not in the zsh completion";
            // fish declares options without their hyphens: "--kind" is looked for as "-l kind",
            // and "-p" as "-s p".
            const QString fishName = option.startsWith("--") ? "-l " + option.mid(2) : "-s " + option.mid(1);
            // The condition and the option must be on one line, hence [^\n]*. An option declared
            // for a different command does not count.
            EXPECT_TRUE(
                fish.contains(QRegularExpression(QStringLiteral("-n '__fish_seen_subcommand_from %1'[^\\n]* %2[ \\n]")
                                                     .arg(command, QRegularExpression::escape(fishName)))))
                << "not in the fish completion of the command";
        }
    }
    for (const QString& option : everywhere) {
        SCOPED_TRACE(option.toStdString());
        EXPECT_TRUE(page.contains(InRoff(option)));
        EXPECT_TRUE(bash.contains(option));
    }
}

TEST(ManualAndCompletionsTest, EveryOptionOfTheOtherProgramsIsInTheirPages)
{
    for (const char* program : {"tessel", "tessel-printer-sim"}) {
        SCOPED_TRACE(program);
        const QString path = kBin + "/" + program;
        if (!QFile::exists(path))
            continue; // a build without the window has no tessel
        const QString pagePath = kShare + "/man/man1/" + program + ".1";
        // GTEST_SKIP returns from the whole test, not just from this turn of the loop.
        if (!QFile::exists(pagePath))
            GTEST_SKIP() << "no " << pagePath.toStdString() << ": help2man was not found when the build was set up";
        const QString page = Read(pagePath);
        const QStringList options = HelpOptions(Output(path, {"--help"}));
        // Guards against help that could not be run or parsed, which would leave the loop below
        // with nothing to check.
        EXPECT_GE(options.size(), 3);
        for (const QString& option : options)
            EXPECT_TRUE(page.contains(InRoff(option))) << option.toStdString();
        EXPECT_TRUE(page.contains(InRoff("--version")));
    }
}

// What bash completion offers for the words of a line, the last being the
// one under the cursor, with bash-completion's own helpers loaded.
QStringList BashCompletes(const QString& folder, const QStringList& words)
{
    // The quotes keep an empty last word as an array element of its own. The words must not
    // contain a single quote themselves.
    QString quoted;
    for (const QString& word : words)
        quoted += " '" + word + "'";
    // Sets the variables bash sets before calling a completion function, then calls it with the
    // command, the current word and the word before. For "tesselctl", "add", "" COMP_CWORD is 2,
    // COMP_LINE is "tesselctl add " and COMP_POINT is 14. The cd makes file names complete from
    // the test's folder.
    const QString script =
        QStringLiteral("source /usr/share/bash-completion/bash_completion\n"
                       "source '%1/bash-completion/completions/tesselctl'\n"
                       "cd '%2'\nCOMP_WORDS=(%3)\nCOMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
                       "COMP_LINE=\"${COMP_WORDS[*]}\"\nCOMP_POINT=${#COMP_LINE}\n"
                       "_tesselctl tesselctl \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\"\n"
                       "printf '%s\\n' \"${COMPREPLY[@]}\"\n")
            .arg(kShare, folder, quoted);
    QProcess bash;
    // Start-up files of the user could define completions or aliases that change the result.
    bash.start(QStringLiteral("bash"), {"--norc", "--noprofile", "-c", script});
    bash.waitForFinished(30000);
    // With nothing to offer, printf still writes one blank line; skipping empty parts turns that
    // into an empty list.
    QStringList offered = QString::fromUtf8(bash.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // The expected lists are written in this order, so the order in which bash finds the files
    // does not matter.
    offered.sort();
    return offered;
}

TEST(ManualAndCompletionsTest, BashCompletesCommandsOptionsKindsAndFiles)
{
    if (!QFile::exists(QStringLiteral("/usr/share/bash-completion/bash_completion")))
        GTEST_SKIP() << "bash-completion is not installed";
    QTemporaryDir dir;
    // Two profile names with extensions in different case, and a text file that must not be
    // offered.
    for (const char* name : {"office.icc", "press.ICM", "notes.txt"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir("backups"));
    // The cases with "-p printer" put an option and its value before the command or the word being
    // completed, so neither may be taken for the command or an argument. For backup the folder
    // alone is expected, although profiles lie beside it.
    const struct {
        const char* name;
        QStringList words;
        QStringList offered;
    } kCases[] = {
        {"add <TAB>: profiles and folders", {"tesselctl", "add", ""}, {"backups", "office.icc", "press.ICM"}},
        {"add after the printer", {"tesselctl", "-p", "printer", "add", "of"}, {"office.icc"}},
        {"a command", {"tesselctl", "ad"}, {"add"}},
        {"an option of the command", {"tesselctl", "add", "--ki"}, {"--kind"}},
        {"a kind", {"tesselctl", "delete", "--kind", ""}, {"cmyk", "link", "printer", "rgb"}},
        {"a folder", {"tesselctl", "backup", "-p", "printer", ""}, {"backups"}},
        {"help's commands", {"tesselctl", "help", "inf"}, {"info"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BashCompletes(dir.path(), c.words), c.offered);
    }
}

} // namespace
