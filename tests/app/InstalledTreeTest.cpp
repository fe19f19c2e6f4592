// cmake --install into a temporary prefix gives a tree a desktop can use:
// the programs, the resource folder, the desktop entry, the icon and the
// AppStream metadata, and a tessel that runs from there.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// An exit code of -1 covers a program that did not start, ran out of time or crashed. The output
// is kept in those cases as well, for the failure message.
struct Finished {
    int exitCode = -1;
    QByteArray out;
};

// waitForFinished is also false when the program cannot be started, so a missing tool gives -1
// like a timeout. A program still running at that point is killed when the QProcess is destroyed.
Finished RunProgram(const QString& program, const QStringList& arguments, int ms = 60000)
{
    QProcess process;
    // Errors land in the same text as normal output. That helps the failure messages, and it makes
    // the exact comparison of the version output fail on any stray warning.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(ms) || process.exitStatus() != QProcess::NormalExit)
        return {-1, process.readAll()};
    return {process.exitCode(), process.readAll()};
}

class InstalledTreeTest : public ::testing::Test {
protected:
    // Installs once for all the tests, which only read the tree. The outcome is stored and not
    // asserted here, so that SetUp can fail each test with the install log.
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
        // Deleting the object also removes the installed tree from the disk.
        delete sPrefix;
        sPrefix = nullptr;
    }
    // A fatal failure in SetUp keeps the test body from running, so no test searches a tree that
    // was never completed.
    void SetUp() override { ASSERT_TRUE(sInstalled) << sInstallLog.toStdString(); }
    static QString Path(const char* relative) { return sPrefix->path() + QLatin1Char('/') + QLatin1String(relative); }

    static inline QTemporaryDir* sPrefix = nullptr;
    static inline bool sInstalled = false;
    static inline QByteArray sInstallLog;
};

TEST_F(InstalledTreeTest, HoldsTheProgramsResourcesAndDesktopFiles)
{
    for (const char* file :
         {"bin/tessel", "bin/tesselctl", "bin/tessel-printer-sim", "share/tessel/Info.json", "share/tessel/Main.ui",
          "share/tessel/Menus.ui", "share/tessel/icons/document-open.svg", "share/tessel/help/index.html",
          "share/tessel/help/ja/index.html", "share/tessel/translations/Menus_ja.qm",
          "share/icons/hicolor/scalable/apps/org.tessel.Tessel.svg", "share/applications/org.tessel.Tessel.desktop",
          "share/metainfo/org.tessel.Tessel.metainfo.xml"}) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(QFile::exists(Path(file)));
    }
}

TEST_F(InstalledTreeTest, DesktopEntryAndMetadataValidate)
{
    const QString desktop = Path("share/applications/org.tessel.Tessel.desktop");
    // This validator is required: if it is missing, the exit code is -1 and the test fails. The
    // AppStream tool further down is optional and leads to a skip.
    const Finished validated = RunProgram(QStringLiteral("desktop-file-validate"), {desktop});
    EXPECT_EQ(validated.exitCode, 0) << validated.out.toStdString();
    QFile entry(desktop);
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QByteArray text = entry.readAll();
    // The newlines on both sides make it match a whole line, so "TryExec=tessel %F" would not do.
    // %F lets the desktop pass several files to one start.
    EXPECT_TRUE(text.contains("\nExec=tessel %F\n"));
    EXPECT_TRUE(text.contains("\nMimeType=application/vnd.iccprofile;\n"));
    EXPECT_TRUE(text.contains("\nIcon=org.tessel.Tessel\n"));

    if (QStandardPaths::findExecutable(QStringLiteral("appstreamcli")).isEmpty())
        GTEST_SKIP() << "appstreamcli is not installed";
    // --no-net keeps the result independent of a network connection.
    const Finished metadata = RunProgram(QStringLiteral("appstreamcli"),
                                         {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                          Path("share/metainfo/org.tessel.Tessel.metainfo.xml")});
    EXPECT_EQ(metadata.exitCode, 0) << metadata.out.toStdString();
}

TEST_F(InstalledTreeTest, ProgramsRunFromThePrefix)
{
    const Finished version = RunProgram(Path("bin/tessel"), {QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    // The whole output is compared, so the version must stand alone on one line.
    EXPECT_EQ(version.out, QByteArray("tessel " TESSEL_VERSION "\n"));
    // The command-line tool finds its resource folder beside it too.
    const Finished inspect = RunProgram(
        Path("bin/tesselctl"), {QStringLiteral("inspect"), QStringLiteral("/usr/share/color/icc/colord/sRGB.icc")});
    // The profile that is inspected belongs to the host system, not to the prefix, so this check
    // needs it installed there.
    EXPECT_EQ(inspect.exitCode, 0) << inspect.out.toStdString();
}

} // namespace
