// SPDX-License-Identifier: GPL-3.0-or-later
// tesselctl's contract against simulators on loopback, where a usage test
// cannot reach: lists on standard input, and a failing add that speaks the
// user's language in every line while its codes stay English.

#include "IntegrationSupport.h"

#include "base/Bundle.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Runs the tesselctl executable as a child process against simulated printers and judges it by
// what a script would see: exit status, standard output and standard error. Each test starts its
// simulators first, writes its profile files to a temporary folder, and then calls Tesselctl,
// which sets the locale, feeds standard input and returns a LangRun. The exit code in a LangRun
// stays -1 unless the program ended normally within the limit, so a crash cannot pass for status
// 0. Runs against one simulator build on each other, since what one add stores is there for the
// next command.
struct LangRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// The call blocks until tesselctl ends or 30 seconds pass. The input is handed over whole, so it
// suits lists of names and not a dialogue with the program.
LangRun Tesselctl(const QStringList& arguments, const QByteArray& input, const QString& language)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), language);
    environment.insert(QStringLiteral("LANG"), language);
    // LANGUAGE takes a bare language code, so "ja_JP.UTF-8" is cut to "ja" and "en_US.UTF-8" to
    // "en". It has to be set as well, because a value inherited from the developer's session could
    // outrank LC_ALL when translations are chosen.
    environment.insert(QStringLiteral("LANGUAGE"), language.left(2));
    process.setProcessEnvironment(environment);
    process.start(ExecutableDir() + QStringLiteral("/tesselctl"), arguments);
    process.write(input);
    // Closing the channel is what gives the child its end of file; without it a command reading
    // its list from "-" would go on waiting for more lines.
    process.closeWriteChannel();
    LangRun run;
    if (process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

TEST(CommandLineContractTest, FilesAndPrintersFromStandardInput)
{
    SimulatorProcess first;
    SimulatorProcess second;
    ASSERT_EQ(first.Start(), QString());
    ASSERT_EQ(second.Start(), QString());
    ProfileFiles files;
    const QString office = files.Rgb(QStringLiteral("office.icc"), "Office");
    const QString press = files.CmykOutput(QStringLiteral("press.icc"), "Press");

    const LangRun add =
        Tesselctl({"add", "-p", first.Address(), "-"}, (office + "\n" + press + "\n").toUtf8(), "en_US.UTF-8");
    EXPECT_EQ(add.exitCode, 0) << add.err.constData();
    // Each stored file gives one line of kind, number and path, separated by tabs, in the order of
    // the input. Numbers are counted for each kind apart, which is why both files get 1.
    EXPECT_EQ(add.out, "rgb\t1\t" + office.toUtf8() + "\ncmyk\t1\t" + press.toUtf8() + "\n");

    const LangRun list =
        Tesselctl({"list", "--printers", "-", "--json"},
                  ("# room 2\n" + first.Address() + "\n" + second.Address() + "\n").toUtf8(), "en_US.UTF-8");
    // Three lines went in and two printers must come out: the line beginning with "#" is a comment
    // and not an address.
    EXPECT_EQ(list.exitCode, 0) << list.err.constData();
    const QJsonArray printers = QJsonDocument::fromJson(list.out).object().value("printers").toArray();
    ASSERT_EQ(printers.size(), 2) << list.out.constData();
    EXPECT_EQ(printers[0].toObject().value("printer"), first.Address());
    EXPECT_EQ(printers[0].toObject().value("profiles").toArray().size(), 2);
    EXPECT_EQ(printers[1].toObject().value("profiles").toArray().size(), 0);
}

TEST(CommandLineContractTest, AFailingAddSpeaksJapaneseInEveryLine)
{
    SimulatorProcess sim;
    ASSERT_EQ(sim.Start(), QString());
    ProfileFiles files;
    const QString office = files.Rgb(QStringLiteral("office.icc"), "Office");
    const QString cmyk = files.CmykOutput(QStringLiteral("press.icc"), "Press");
    const QString gray = files.Gray(QStringLiteral("gray.icc"));
    // An empty file "x" is written only to get a path inside the temporary folder; with the suffix
    // added, the path names a file that was never made.
    const QString missing = files.Write(QStringLiteral("x"), {}) + QStringLiteral(".missing");
    const QString japanese = QStringLiteral("ja_JP.UTF-8");
    // This takes rgb 1, so that the run below that asks for "--id 1" again meets a number already
    // in use.
    ASSERT_EQ(Tesselctl({"add", "-p", sim.Address(), office, "--id", "1"}, {}, japanese).exitCode, 0);

    // Each way a file can fail, and the usage errors.
    const QList<QStringList> runs = {
        {"add", "-p", sim.Address(), office, gray, missing},
        {"add", "-p", sim.Address(), office, "--id", "1"},
        {"add", "-p", sim.Address(), cmyk, "--kind", "rgb"},
        {"add", "-p", sim.Address(), office, "--kind", "grey"},
        {"add", "-p", sim.Address(), "--id", "1", "--id", "2", office},
        {"add", "-p", sim.Address(), office, "--bogus"},
        {"add", "-p", SimulatorProcess::kNoPrinterAddress, office},
    };
    // A line in Japanese holds kana or kanji beside the names it quotes.
    const QRegularExpression japaneseText(QStringLiteral("[\\x{3040}-\\x{30ff}\\x{4e00}-\\x{9fff}]"));
    for (const QStringList& arguments : runs) {
        // The first three arguments are the same command, option and an address, so the trace
        // shows only what sets this run apart.
        SCOPED_TRACE(arguments.mid(3).join(' ').toStdString());
        const LangRun run = Tesselctl(arguments + QStringList {"--json"}, {}, japanese);
        EXPECT_NE(run.exitCode, 0);
        const QStringList lines = QString::fromUtf8(run.err).split('\n', Qt::SkipEmptyParts);
        EXPECT_FALSE(lines.isEmpty());
        for (const QString& line : lines) {
            // A file's own name before its alert is no message of ours.
            if (line.startsWith(QStringLiteral("tesselctl add: \"")) && line.endsWith(QStringLiteral("\":")))
                continue;
            // One English line among several Japanese ones is enough to fail, because each line is
            // tested by itself.
            EXPECT_TRUE(line.contains(japaneseText)) << line.toStdString();
        }
        const QJsonObject document = QJsonDocument::fromJson(run.out).object();
        // The pattern needs at least one character, so a missing code, which reads as an empty
        // string, fails just as a translated one does.
        EXPECT_TRUE(document.value("code").toString().contains(QRegularExpression(QStringLiteral("^[a-z-]+$"))))
            << run.out.constData();
        EXPECT_TRUE(document.value("message").toString().contains(japaneseText)) << run.out.constData();
    }
}

TEST(CommandLineContractTest, SeveralPrintersEndInTheGravestStatusNotTheHighest)
{
    SimulatorProcess sim;
    ASSERT_EQ(sim.Start(), QString());
    const QString absent = SimulatorProcess::kNoPrinterAddress;
    // Not stored (6) on one, unreachable (2) on the other: the printer that
    // could not be reached counts, though its number is lower.
    const LangRun both = Tesselctl(
        {"delete", "-p", sim.Address(), "-p", absent, "--kind", "rgb", "--id", "9", "--json"}, {}, "en_US.UTF-8");
    EXPECT_EQ(both.exitCode, 2) << both.out.constData();
    EXPECT_EQ(QJsonDocument::fromJson(both.out).object().value("code"), "printer-unavailable");
    // The same delete on the reachable printer alone gives 6, which shows that the 2 above came
    // from weighing two results against each other.
    const LangRun one = Tesselctl({"delete", "-p", sim.Address(), "--kind", "rgb", "--id", "9"}, {}, "en_US.UTF-8");
    EXPECT_EQ(one.exitCode, 6);
}

} // namespace
