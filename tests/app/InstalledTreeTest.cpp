// SPDX-License-Identifier: GPL-3.0-or-later
// cmake --install into a temporary prefix gives a tree a desktop can use:
// the programs, the resource folder, the desktop entry, the icon and the
// AppStream metadata, and a tessel that runs from there.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Installs the build once for the whole suite into a temporary prefix, then checks the result from
// outside, as files on disk and as processes started from it. RunProgram reduces each child
// process to a Finished, its exit code and merged output, which the tests compare with what they
// expect. The prefix, the install's outcome and its log are static and shared; SetUp stops a test
// with that log if the install failed. Tests that need another layout copy files elsewhere and
// leave the shared tree as it is.
struct Finished {
    int exitCode = -1;
    QByteArray out;
};

// Blocks until the program ends or ms milliseconds have passed. A program that cannot start, runs
// out of time or crashes gives -1 with whatever it printed, so a caller need only compare
// exitCode.
Finished RunProgram(const QString& program, const QStringList& arguments, int ms = 60000)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A fresh runtime folder for each run keeps the child away from whatever the desktop session
    // holds in its own.
    QTemporaryDir runtime;
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // The exit status means something only once the process has finished, so the wait is tested
    // first.
    if (!process.waitForFinished(ms) || process.exitStatus() != QProcess::NormalExit)
        return {-1, process.readAll()};
    return {process.exitCode(), process.readAll()};
}

class InstalledTreeTest : public ::testing::Test {
protected:
    // Runs once, before the first test. The outcome is stored rather than asserted, so that SetUp
    // can fail each test with the install's own output.
    static void SetUpTestSuite()
    {
        sPrefix = new QTemporaryDir;
        const Finished install = RunProgram(QStringLiteral(TESSEL_CMAKE_COMMAND),
                                            {QStringLiteral("--install"), QStringLiteral(TESSEL_BINARY_DIR),
                                             QStringLiteral("--prefix"), sPrefix->path()});
        sInstalled = install.exitCode == 0;
        sInstallLog = install.out;
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir also removes the installed tree from disk.
        delete sPrefix;
        sPrefix = nullptr;
    }
    // A fatal failure in SetUp keeps the test body from running, so the bodies may take a complete
    // install for granted.
    void SetUp() override { ASSERT_TRUE(sInstalled) << sInstallLog.toStdString(); }
    static QString Path(const char* relative) { return sPrefix->path() + QLatin1Char('/') + QLatin1String(relative); }

    static inline QTemporaryDir* sPrefix = nullptr;
    static inline bool sInstalled = false;
    static inline QByteArray sInstallLog;
};

TEST_F(InstalledTreeTest, HoldsTheProgramsResourcesAndDesktopFiles)
{
    // The plug-in's folder comes from the build because its name differs between systems.
    // TESSEL_INSTALL_LIBDIR must be a string literal, relative to the prefix, to join with the
    // text after it.
    for (const char* file :
         {"bin/tessel", "bin/tesselctl", "bin/tessel-printer-sim", "share/tessel/Info.json", "share/tessel/Main.ui",
          "share/tessel/Menus.ui", "share/tessel/icons/document-open.svg", "share/tessel/help/index.html",
          "share/tessel/help/ja/index.html", "share/tessel/translations/Menus_ja.qm",
          "share/icons/hicolor/scalable/apps/org.tessel.Tessel.svg", "share/applications/org.tessel.Tessel.desktop",
          "share/metainfo/org.tessel.Tessel.metainfo.xml", "share/icons/hicolor/48x48/apps/org.tessel.Tessel.png",
          "share/icons/hicolor/128x128/apps/org.tessel.Tessel.png", TESSEL_INSTALL_LIBDIR "/tessel/USBComm.so"}) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(QFile::exists(Path(file)));
    }
}

TEST_F(InstalledTreeTest, DesktopEntryAndMetadataValidate)
{
    const QString desktop = Path("share/applications/org.tessel.Tessel.desktop");
    // Without desktop-file-validate on the machine RunProgram gives -1 and the test fails; only
    // appstreamcli, further down, may be absent.
    const Finished validated = RunProgram(QStringLiteral("desktop-file-validate"), {desktop});
    EXPECT_EQ(validated.exitCode, 0) << validated.out.toStdString();
    QFile entry(desktop);
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QByteArray text = entry.readAll();
    // The newline on either side makes the whole line count: "Exec=tessel %F --new" would not
    // match, nor would a key that merely ends in Exec.
    EXPECT_TRUE(text.contains("\nExec=tessel %F\n"));
    EXPECT_TRUE(text.contains("\nMimeType=application/vnd.iccprofile;\n"));
    EXPECT_TRUE(text.contains("\nIcon=org.tessel.Tessel\n"));

    // Skipping this late loses nothing: the desktop entry has been checked by now, and a failure
    // recorded above still fails the test.
    if (QStandardPaths::findExecutable(QStringLiteral("appstreamcli")).isEmpty())
        GTEST_SKIP() << "appstreamcli is not installed";
    const Finished metadata = RunProgram(QStringLiteral("appstreamcli"),
                                         {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                          Path("share/metainfo/org.tessel.Tessel.metainfo.xml")});
    EXPECT_EQ(metadata.exitCode, 0) << metadata.out.toStdString();
}

TEST_F(InstalledTreeTest, ProgramsRunFromThePrefix)
{
    const Finished version = RunProgram(Path("bin/tessel"), {QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    // The channels are merged, so this exact comparison also fails on a stray warning printed to
    // standard error.
    EXPECT_EQ(version.out, QByteArray("tessel " TESSEL_VERSION "\n"));
    // The command-line tool finds its resource folder beside it too.
    const Finished inspect = RunProgram(
        Path("bin/tesselctl"), {QStringLiteral("inspect"), QStringLiteral("/usr/share/color/icc/colord/sRGB.icc")});
    EXPECT_EQ(inspect.exitCode, 0) << inspect.out.toStdString();
}

// Architecture-dependent files (the USB plug-in) belong under lib/, never
// under share/, which a distribution may share between architectures.
TEST_F(InstalledTreeTest, ShareHoldsNoProgramCode)
{
    QDirIterator files(Path("share"), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        // The first four bytes of an ELF file are its magic number. The literal is in two pieces
        // because E is a hex digit and would otherwise be read as part of the \x7f escape. A file
        // shorter than four bytes gives a shorter array, which cannot match.
        EXPECT_NE(file.read(4),
                  QByteArray("\x7f"
                             "ELF"))
            << file.fileName().toStdString();
    }
}

TEST_F(InstalledTreeTest, EveryPlaceCarriesTheOneVersion)
{
    // Uses EXPECT because ASSERT cannot return from a lambda that yields a value. A file that is
    // missing or is no JSON object gives an empty object, whose values read as empty strings and
    // fail the comparisons below.
    auto json = [&](const char* relative) {
        QFile file(Path(relative));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << relative;
        return QJsonDocument::fromJson(file.readAll()).object();
    };
    EXPECT_EQ(json("share/tessel/Info.json").value(QStringLiteral("CFBundleShortVersionString")).toString(),
              QStringLiteral(TESSEL_VERSION));
    for (const char* table : {"share/tessel/en.lproj/InfoPlist.json", "share/tessel/ja.lproj/InfoPlist.json"}) {
        SCOPED_TRACE(table);
        // The space after the version ends it: if the version were 1.2, a text starting "Tessel
        // 1.20 " would be refused.
        EXPECT_TRUE(json(table)
                        .value(QStringLiteral("AboutInfo"))
                        .toString()
                        .startsWith(QStringLiteral("Tessel " TESSEL_VERSION " ")));
    }
    QFile metainfo(Path("share/metainfo/org.tessel.Tessel.metainfo.xml"));
    ASSERT_TRUE(metainfo.open(QIODevice::ReadOnly));
    const QByteArray text = metainfo.readAll();
    // The space in the search text passes over the enclosing <releases> element. The first release
    // found is taken as the newest, so a new one has to go at the top of the list.
    const qsizetype newest = text.indexOf("<release ");
    EXPECT_EQ(text.mid(newest, text.indexOf('>', newest) - newest),
              QByteArray("<release version=\"" TESSEL_VERSION "\" date=\"" TESSEL_RELEASE_DATE "\""));
    for (const char* program : {"tessel", "tesselctl", "tessel-printer-sim"}) {
        SCOPED_TRACE(program);
        const Finished version = RunProgram(Path("bin/") + QLatin1String(program), {QStringLiteral("--version")});
        EXPECT_EQ(version.exitCode, 0);
        EXPECT_EQ(version.out, QByteArray(program) + " " TESSEL_VERSION "\n");
    }
}

// A prefix moved elsewhere as a whole still works: everything is found
// relative to the programs.
TEST_F(InstalledTreeTest, AMovedPrefixStillWorks)
{
    QTemporaryDir elsewhere;
    const QString moved = elsewhere.path() + QStringLiteral("/moved");
    // The target does not exist yet, so cp makes it the copy of the prefix itself; into an
    // existing folder it would put the prefix one level deeper.
    const Finished copy = RunProgram(QStringLiteral("cp"), {QStringLiteral("-a"), sPrefix->path(), moved});
    ASSERT_EQ(copy.exitCode, 0) << copy.out.toStdString();
    const Finished version = RunProgram(moved + QStringLiteral("/bin/tessel"), {QStringLiteral("--version")});
    EXPECT_EQ(version.out, QByteArray("tessel " TESSEL_VERSION "\n"));
    // Nothing listens on port 1: the tool gets as far as the printer, which
    // it could not without its tables.
    const Finished list = RunProgram(moved + QStringLiteral("/bin/tesselctl"),
                                     {QStringLiteral("-p"), QStringLiteral("127.0.0.1:1"), QStringLiteral("list")});
    // Exit code 2 sets a printer that cannot be reached apart from the 1 of a missing resource
    // folder, which the next test expects.
    EXPECT_EQ(list.exitCode, 2) << list.out.toStdString();
    EXPECT_FALSE(list.out.contains("resource folder")) << list.out.toStdString();
}

// A program copied away from its tree says so in one line and exits 1,
// instead of running on empty tables.
TEST_F(InstalledTreeTest, ALoneProgramFailsInOneLine)
{
    QTemporaryDir lone;
    const struct {
        const char* program;
        QStringList arguments;
    } kCases[] = {
        {"tesselctl", {QStringLiteral("-p"), QStringLiteral("127.0.0.1:1"), QStringLiteral("list")}},
        {"tessel", {}},
    };
    for (const auto& [program, arguments] : kCases) {
        SCOPED_TRACE(program);
        const QString copy = lone.path() + QLatin1Char('/') + QLatin1String(program);
        ASSERT_TRUE(QFile::copy(Path("bin/") + QLatin1String(program), copy));
        // A tessel that started up regardless would run into RunProgram's time limit and give -1,
        // not 1.
        const Finished run = RunProgram(copy, arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out.count('\n'), 1) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains(": cannot find the resource folder: looked in ")) << run.out.toStdString();
    }
}

} // namespace
