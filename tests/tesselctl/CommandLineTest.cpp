// SPDX-License-Identifier: GPL-3.0-or-later
// tesselctl's command line as people and scripts meet it: help and version
// on standard output, one-line hints for usage errors, "--opt=value", "--",
// "-" for a list on standard input and repeated options. None of these
// lines reaches a printer: each is refused or answered before a link opens.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Starts the real tesselctl program with chosen arguments, input and language, and checks its exit
// status and both output streams. The tests pass each command line through the Tesselctl helper
// and compare the CtlRun it returns, many of them from tables of cases. kCommands is the list of
// commands that the help test and the README test share. Profiles and backups that a test needs
// are written to a temporary folder first.
const QString kProfile = QStringLiteral("/usr/share/color/icc/colord/sRGB.icc");
// Nothing listens here, and no line of the table gets as far as asking.
const QString kHost = QStringLiteral("127.0.0.1");

// exitCode stays -1 when the program crashed or hung, which matches none of the statuses the tests
// expect.
struct CtlRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the program to its end and collects what it printed. The rest of the environment is
// inherited; only the language settings are replaced.
CtlRun Tesselctl(const QStringList& arguments, const QByteArray& input = {}, const QString& language = "en_US.UTF-8")
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), language);
    environment.insert(QStringLiteral("LANG"), language);
    // "ja_JP.UTF-8" gives "ja". LANGUAGE outranks LC_ALL for messages, so a value inherited from
    // the developer's session could otherwise pick another language.
    environment.insert(QStringLiteral("LANGUAGE"), language.left(2));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TESSELCTL_PATH), arguments);
    process.write(input);
    // Ends the program's standard input; a run that reads a list from "-" would otherwise wait for
    // more until the timeout.
    process.closeWriteChannel();
    CtlRun run;
    // Returned with empty output and -1, so the caller's own checks report the failure.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// A new command has to be added here as well: the README test drops table rows whose name is not
// in this list, while it keeps every line of the help.
const QStringList kCommands = {"add",  "backup",  "clone", "comment", "delete", "discover",
                               "info", "inspect", "list",  "restore", "sync"};

TEST(CommandLineTest, HelpAndVersionGoToStandardOutput)
{
    for (const QStringList& arguments : {QStringList {"--help"}, QStringList {"help"}, QStringList {"-h"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const CtlRun run = Tesselctl(arguments);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.err.isEmpty()) << run.err.constData();
        EXPECT_TRUE(run.out.startsWith("Usage: tesselctl")) << run.out.constData();
        // The line break and two blanks before the name match its entry in the list, not a mention
        // of the word in running text.
        for (const QString& command : kCommands)
            EXPECT_TRUE(run.out.contains("\n  " + command.toUtf8() + " ")) << command.toStdString();
        // The general help also has to list each exit status from 0 to 6, with two blanks after
        // the number.
        for (int status = 0; status <= 6; ++status)
            EXPECT_TRUE(run.out.contains("\n  " + QByteArray::number(status) + "  ")) << "exit status " << status;
    }
    for (const QString& command : kCommands) {
        SCOPED_TRACE(command.toStdString());
        const CtlRun asOption = Tesselctl({command, "--help"});
        EXPECT_EQ(asOption.exitCode, 0);
        EXPECT_TRUE(asOption.err.isEmpty()) << asOption.err.constData();
        EXPECT_TRUE(asOption.out.startsWith("Usage: tesselctl " + command.toUtf8())) << asOption.out.constData();
        // Both ways of asking must give the same text, byte for byte.
        EXPECT_EQ(Tesselctl({"help", command}).out, asOption.out);
        // Help wins over whatever else the line holds.
        EXPECT_EQ(Tesselctl({command, "-p", kHost, "--help", "--bogus"}).out, asOption.out);
    }
    const CtlRun version = Tesselctl({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // TESSEL_VERSION is a string literal that the build defines, so it joins its neighbours into
    // one literal.
    EXPECT_EQ(version.out, "tesselctl " TESSEL_VERSION "\n");
    EXPECT_TRUE(version.err.isEmpty());
}

// Each row is a command line with one mistake for the program to name, and part of the message
// expected for it on standard error.
TEST(CommandLineTest, UsageErrorsExitOneWithAOneLineHint)
{
    const struct {
        const char* name;
        QStringList arguments;
        // \xE2\x80\x9C is a left double quotation mark in UTF-8. The literals that go on with
        // "frobnicate" or "b" are split after it, because f and b are hex digits and would be read
        // as part of the \x9C escape.
        QByteArray hint;
    } kCases[] = {
        {"no command", {}, "tesselctl: name a command"},
        {"unknown command",
         {"frobnicate"},
         "unknown command \xE2\x80\x9C"
         "frobnicate"},
        {"help for no such command", {"help", "frobnicate"}, "unknown command"},
        {"unknown option", {"list", "-p", kHost, "--bogus"}, "tesselctl list: unknown option --bogus"},
        {"unknown option before the command", {"--bogus", "list"}, "unknown option --bogus"},
        {"option without its value", {"list", "-p"}, "-p needs a value"},
        {"flag given a value", {"list", "-p", kHost, "--json=yes"}, "--json takes no value"},
        {"repeated single-value option",
         {"delete", "-p", kHost, "--kind", "rgb", "--id", "50", "--id", "51"},
         "--id given twice"},
        {"repeated option in both forms",
         {"add", "-p", kHost, "--kind=rgb", "--kind", "cmyk", kProfile},
         "--kind given twice"},
        {"value after = read as the value", {"delete", "-p", kHost, "--kind=grey", "--id=5"}, "unknown kind"},
        {"--timeout=value", {"list", "-p", kHost, "--timeout=soon"}, "--timeout takes a number of seconds"},
        {"--timeout of nothing", {"list", "-p", kHost, "--timeout", "0"}, "--timeout takes"},
        {"no printer", {"list"}, "name the printer with -p HOST or --usb ADDRESS"},
        {"two kinds of printer", {"list", "-p", kHost, "--usb", "1-2"}, "not both"},
        {"many printers for a one-printer command",
         {"backup", "-p", kHost, "-p", "127.0.0.2", "dir"},
         "runs on one printer at a time"},
        {"many-printer option for a one-printer command",
         {"clone", "-p", kHost, "--jobs", "2"},
         "unknown option --jobs"},
        {"no folder", {"backup", "-p", kHost}, "missing DIR"},
        {"two folders",
         {"restore", "-p", kHost, "a", "b"},
         "unexpected argument \xE2\x80\x9C"
         "b"},
        {"no comment text", {"comment", "-p", kHost, "--kind", "rgb", "--id", "1"}, "missing TEXT"},
        {"no kind", {"delete", "-p", kHost, "--id", "1"}, "--kind and --id"},
        {"number out of range", {"delete", "-p", kHost, "--kind", "rgb", "--id", "0"}, "must be 1 to"},
        {"no file", {"add", "-p", kHost}, "missing FILE..."},
        {"--id with two files", {"add", "-p", kHost, "--id", "3", kProfile, kProfile}, "--id takes one file"},
        {"clone without a target", {"clone", "-p", kHost}, "--to HOST"},
        {"jobs out of range", {"list", "-p", kHost, "-p", "127.0.0.2", "--jobs", "0"}, "--jobs takes"},
        {"unwritable trace", {"--trace", "/nonexistent/dir/trace", "list", "-p", kHost}, "trace file"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const CtlRun run = Tesselctl(c.arguments);
        EXPECT_EQ(run.exitCode, 1);
        // The hint belongs on standard error alone, so a script that reads standard output gets
        // nothing it could take for a result.
        EXPECT_TRUE(run.out.isEmpty()) << run.out.constData();
        EXPECT_TRUE(run.err.contains(c.hint)) << run.err.constData();
        // Together with the ending checked next, a single line break means that the message is one
        // complete line.
        EXPECT_EQ(run.err.count('\n'), 1) << "one line: " << run.err.constData();
        EXPECT_TRUE(run.err.endsWith("--help)\n")) << "it says where to look: " << run.err.constData();
    }
}

TEST(CommandLineTest, JsonRunsGiveADocumentEvenForAUsageError)
{
    // The flag stands after the command, before an unknown command, and ahead of a repeated
    // option: it must take effect wherever it is, even though the rest of the line is refused.
    for (const QStringList& arguments : {QStringList {"list", "--json"}, QStringList {"--json", "frobnicate"},
                                         QStringList {"delete", "-p", kHost, "--json", "--id", "1", "--id", "2"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const CtlRun run = Tesselctl(arguments);
        EXPECT_EQ(run.exitCode, 1);
        // Output that is not JSON gives an empty object here, whose values are undefined, so the
        // checks below fail without a separate test for parse errors.
        const QJsonObject document = QJsonDocument::fromJson(run.out).object();
        EXPECT_EQ(document.value("schemaVersion"), 1) << run.out.constData();
        EXPECT_EQ(document.value("exit"), 1);
        EXPECT_EQ(document.value("code"), "bad-arguments");
        EXPECT_FALSE(document.value("message").toString().isEmpty());
    }
}

TEST(CommandLineTest, StandardInputAndTheEndOfOptions)
{
    // The profile comes from the system, not from the source tree, so it may be absent.
    if (!QFile::exists(kProfile))
        GTEST_SKIP() << "no " << kProfile.toStdString();
    QTemporaryDir dir;
    // A name that looks like an option, read from a list.
    const QString dashed = dir.filePath("--json");
    ASSERT_TRUE(QFile::copy(kProfile, dashed));

    // The blank line and the "#" line must be skipped: taken as file names they would make the run
    // fail. The two real files are then reported in the order of the list.
    const CtlRun listed = Tesselctl({"inspect", "-"}, (kProfile + "\n\n# a comment\n" + dashed + "\n").toUtf8());
    EXPECT_EQ(listed.exitCode, 0) << listed.err.constData();
    EXPECT_TRUE(listed.out.startsWith(kProfile.toUtf8() + ":\n")) << listed.out.constData();
    EXPECT_TRUE(listed.out.contains("\n" + dashed.toUtf8() + ":\n"));

    // Were "--json" still read as an option after "--", the command would have no file, and the
    // output would be a JSON document without the "--json:" line.
    const CtlRun ended = Tesselctl({"inspect", "--trace=" + dir.filePath("trace"), "--", "--json"}, {});
    EXPECT_EQ(ended.exitCode, 1) << "\"--json\" is a file name here, and there is none in the folder";
    EXPECT_TRUE(ended.out.startsWith("--json: not a usable profile")) << ended.out.constData();
    EXPECT_TRUE(QFile::exists(dir.filePath("trace"))) << "--trace=FILE took its value";

    // A list with only blank and comment lines is an error, not a successful run that did nothing.
    // File lists and printer lists each have their own message.
    const CtlRun empty = Tesselctl({"add", "-p", kHost, "-"}, "\n# nothing\n");
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_TRUE(empty.err.contains("standard input names no file")) << empty.err.constData();
    const CtlRun noPrinters = Tesselctl({"list", "--printers", "-"}, "# none yet\n");
    EXPECT_EQ(noPrinters.exitCode, 1);
    EXPECT_TRUE(noPrinters.err.contains("the printer list names no printer")) << noPrinters.err.constData();
}

TEST(CommandLineTest, HelpAndUsageErrorsReadInJapanese)
{
    const QString japanese = QStringLiteral("ja_JP.UTF-8");
    const CtlRun help = Tesselctl({"add", "--help"}, {}, japanese);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith("使い方: tesselctl add")) << help.out.constData();
    // The check above covers only the heading; this one makes sure that the description of the
    // command is translated too.
    EXPECT_FALSE(help.out.contains("Upload")) << help.out.constData();
    const CtlRun error = Tesselctl({"delete", "-p", kHost, "--id", "1", "--id", "2", "--json"}, {}, japanese);
    EXPECT_EQ(error.exitCode, 1);
    // With --json the readable message still goes to standard error, in the user's language, while
    // the document on standard output carries the fixed code.
    EXPECT_TRUE(error.err.contains("--id が 2 回指定されています")) << error.err.constData();
    EXPECT_EQ(QJsonDocument::fromJson(error.out).object().value("code"), "bad-arguments") << "codes stay English";
}

// The ICC reader's and the backup check's own words, not only tesselctl's.
TEST(CommandLineTest, ReaderAndBackupMessagesReadInJapanese)
{
    const QString japanese = QStringLiteral("ja_JP.UTF-8");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile bad(dir.filePath("bad.icc"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // 200 bytes are more than the 128-byte ICC header, so the reader gets as far as the signature
    // and cannot complain about the length instead.
    bad.write(QByteArray(200, 'x'));
    // Closing flushes the buffered bytes, which the separate tesselctl process could not see
    // otherwise.
    bad.close();
    QDir(dir.path()).mkdir("backup");
    QFile manifest(dir.filePath("backup/manifest.json"));
    ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
    // Valid JSON with a single entry that has a kind and nothing else, so the check of the entry
    // fails and not the parser. The message counts entries from 1.
    manifest.write(R"({"printer": "x", "profiles": [{"kind": "rgb"}]})");
    manifest.close();

    const struct {
        const char* name;
        QStringList arguments;
        const char* english;
        const char* heard;
    } kCases[] = {
        {"a file that is no profile",
         {"inspect", bad.fileName()},
         "no profile signature 'acsp' at byte 36",
         "36 バイト目にプロファイルの署名 'acsp' がありません"},
        {"a folder given as a profile",
         {"inspect", dir.path()},
         "is not a regular file",
         "は通常のファイルではありません"},
        {"a malformed backup",
         {"restore", "-p", kHost, dir.filePath("backup")},
         "manifest entry 1 is incomplete or malformed",
         "一覧の項目 1 が不完全か、形式が正しくありません"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const CtlRun english = Tesselctl(c.arguments);
        // Both streams are searched, as the table does not say on which of them a message appears.
        EXPECT_TRUE((english.out + english.err).contains(c.english))
            << english.out.constData() << english.err.constData();
        const CtlRun heard = Tesselctl(c.arguments, {}, japanese);
        // The language may change the words but not the exit status.
        EXPECT_EQ(heard.exitCode, english.exitCode);
        EXPECT_TRUE((heard.out + heard.err).contains(c.heard)) << heard.out.constData() << heard.err.constData();
    }
    const CtlRun json = Tesselctl({"inspect", bad.fileName(), "--json"}, {}, japanese);
    EXPECT_EQ(QJsonDocument::fromJson(json.out).object().value("code"), "not-a-profile") << "codes stay English";
}

TEST(CommandLineTest, ReadmeCommandTableIsTheHelpsList)
{
    QFile readme(QStringLiteral(TESSEL_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    QStringList table;
    // Matches table rows of the form "| `add` | text |" and captures the name and the text. The
    // multiline option lets ^ and $ match at every line and not only at the ends of the file.
    const QRegularExpression row(QStringLiteral("^\\| `([a-z]+)` \\| (.+) \\|$"), QRegularExpression::MultilineOption);
    for (auto it = row.globalMatch(QString::fromUtf8(readme.readAll())); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // Rows of the same shape in other tables of the README are passed over, as long as their
        // first cell is no command name.
        if (kCommands.contains(match.captured(1)))
            table.append(match.captured(1) + "  " + match.captured(2));
    }
    QStringList help;
    const QString text = QString::fromUtf8(Tesselctl({"--help"}).out);
    // Takes what follows "Commands:" up to the first blank line.
    const QString commands = text.section(QStringLiteral("Commands:\n"), 1).section(QStringLiteral("\n\n"), 0, 0);
    // The help pads names into a column: "  add       Some text" becomes "add  Some text", the
    // form built from the README above, so a change of padding does not matter.
    for (const QString& line : commands.split('\n'))
        help.append(line.trimmed().replace(QRegularExpression(QStringLiteral("^(\\S+) +")), QStringLiteral("\\1  ")));
    // Lists compare element by element, so the order of the commands has to agree as well as the
    // wording.
    EXPECT_EQ(table, help);
}

} // namespace
