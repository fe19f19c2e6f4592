// SPDX-License-Identifier: GPL-3.0-or-later
#include "IccBuilder.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>
#include <lcms2.h>

namespace {

// Runs "tesselctl inspect" on ICC profiles and checks its JSON and plain output. The system's own
// profiles are compared field by field with what Little CMS reads from the same files, while
// damaged ones are made from IccBuilder output by overwriting single fields. Each test goes
// through Tesselctl for a RunResult, then ExpectCleanRun for crashes and sanitizer reports, and
// JsonReports where it needs the list of files.
const QString kSystemProfiles = QStringLiteral("/usr/share/color/icc");

// exitCode stays -1 after a crash or timeout; ExpectCleanRun relies on that.
struct RunResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Puts "inspect" in front, so callers pass only options and files.
RunResult Tesselctl(const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The localised tag texts are chosen for an en_US user, as Little CMS is asked below.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
    environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en_US"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TESSELCTL_PATH), QStringList {QStringLiteral("inspect")} + arguments);
    RunResult run;
    // The limit covers a whole run, which may read every profile on the system.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// The checks here do not stop the test: output that is not JSON gives an empty array, so callers
// assert its size before they index it.
QJsonArray JsonReports(const RunResult& run)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(run.out, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_EQ(document.object().value(QStringLiteral("schemaVersion")), 1);
    return document.object().value(QStringLiteral("files")).toArray();
}

// No sanitizer report and no crash, whatever the input.
void ExpectCleanRun(const RunResult& run)
{
    EXPECT_NE(run.exitCode, -1) << "tesselctl crashed or hung";
    // Reports of the address sanitizer contain "Sanitizer", those of the undefined behaviour
    // sanitizer "runtime error"; the latter need not end the program, so the exit code alone would
    // not show them.
    EXPECT_FALSE(run.err.contains("Sanitizer")) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("runtime error")) << run.err.toStdString();
}

QStringList SystemProfiles()
{
    QStringList paths;
    QDirIterator it(kSystemProfiles, {QStringLiteral("*.icc"), QStringLiteral("*.icm"), QStringLiteral("*.ICM")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(it.next());
    // A folder is read in no fixed order; sorting makes the runs repeatable.
    paths.sort();
    return paths;
}

// The first call, without a buffer, returns the size needed in bytes. Zero means there is no such
// text, which the JSON has to show as null and not as an empty string.
QJsonValue LittleCmsInfo(cmsHPROFILE profile, cmsInfoType info)
{
    const cmsUInt32Number size = cmsGetProfileInfo(profile, info, "en", "US", nullptr, 0);
    if (size == 0)
        return QJsonValue::Null;
    // The size is in bytes and wchar_t takes 4 of them on Linux: 20 bytes give 5 + 1 = 6
    // characters, the extra one being a sure terminator.
    std::vector<wchar_t> text(size / sizeof(wchar_t) + 1, L'\0');
    cmsGetProfileInfo(profile, info, "en", "US", text.data(), size);
    return QString::fromWCharArray(text.data());
}

QString Signature(uint32_t code)
{
    // As the JSON gives it: without the blanks that pad "RGB ".
    const char text[4] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
    // 0x52474220 is "RGB " and gives "RGB". The array has no terminator, so its length is passed
    // along.
    return QString::fromLatin1(text, 4).trimmed();
}

TEST(InspectCommandTest, SystemProfilesReadAsLittleCmsReadsThem)
{
    const QStringList paths = SystemProfiles();
    if (paths.isEmpty())
        GTEST_SKIP() << "no profiles under " << kSystemProfiles.toStdString();

    // One run takes all the files, and reports must come in the order of the arguments: report i
    // is compared with path i below.
    const RunResult run = Tesselctl(QStringList {QStringLiteral("--json")} << paths);
    ExpectCleanRun(run);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonArray reports = JsonReports(run);
    ASSERT_EQ(reports.size(), paths.size());

    for (qsizetype i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i].toStdString());
        const QJsonObject report = reports[i].toObject();
        // file, valid and acceptable, plus the eight fields that are null for an unusable file. A
        // field added to or dropped from the output makes this fail.
        EXPECT_EQ(report.keys().size(), 11);
        EXPECT_EQ(report[QStringLiteral("file")].toString(), paths[i]);
        EXPECT_TRUE(report[QStringLiteral("valid")].toBool());

        cmsHPROFILE profile = cmsOpenProfileFromFile(paths[i].toLocal8Bit().constData(), "r");
        ASSERT_NE(profile, nullptr);
        EXPECT_EQ(report[QStringLiteral("description")], LittleCmsInfo(profile, cmsInfoDescription));
        EXPECT_EQ(report[QStringLiteral("copyright")], LittleCmsInfo(profile, cmsInfoCopyright));
        EXPECT_EQ(report[QStringLiteral("deviceClass")].toString(), Signature(cmsGetDeviceClass(profile)));
        EXPECT_EQ(report[QStringLiteral("colorSpace")].toString(), Signature(cmsGetColorSpace(profile)));
        // Eight hex digits with leading zeros: version 4.3 is stored as 0x04300000 and must appear
        // in just that form.
        EXPECT_EQ(report[QStringLiteral("version")].toString(),
                  QStringLiteral("0x%1").arg(cmsGetEncodedICCversion(profile), 8, 16, QLatin1Char('0')));
        EXPECT_EQ(report[QStringLiteral("size")].toInteger(), QFileInfo(paths[i]).size());
        struct tm created {};
        cmsGetHeaderCreationDateTime(profile, &created);
        // tm counts years from 1900 and months from 0, so 123, 2 and 14 mean 2023-03-14. A header
        // whose month is 0 gives no valid date, and null is expected for it.
        const QDate date(created.tm_year + 1900, created.tm_mon + 1, created.tm_mday);
        EXPECT_EQ(report[QStringLiteral("created")],
                  date.isValid() ? QJsonValue(date.toString(Qt::ISODate)) : QJsonValue(QJsonValue::Null));
        cmsCloseProfile(profile);
    }
}

TEST(InspectCommandTest, UnusableFilesAreReportedAndFailTheRun)
{
    QTemporaryDir dir;
    const QByteArray good = IccBuilder().Tag("desc", DescElement("Good")).Tag("cprt", TextElement("Free")).Build();
    QByteArray headerTooLarge = good;
    // The header begins with the profile's size, here set to one byte more than the file has.
    PutBigEndian32(headerTooLarge, 0, good.size() + 1);
    QByteArray tagOutside = good;
    // A tag table entry holds a signature, an offset and a size of four bytes each, so + 4 is the
    // offset. Set to the file's length, it points just past the last byte.
    PutBigEndian32(tagOutside, TagEntryOffset(1) + 4, good.size());
    QByteArray mlucOutside = IccBuilder().Tag("desc", MlucElement({{"en", "US", QStringLiteral("x")}})).Build();
    // The element starts at 144, after the 128-byte header, the 4-byte tag count and one 12-byte
    // entry. Its first record follows 16 bytes later, and the text offset lies 8 bytes into that
    // record, after language, country and length. 4096 is far beyond this small file.
    PutBigEndian32(mlucOutside, 144 + 16 + 8, 4096);

    const struct {
        const char* name;
        QString path;
    } kCases[] = {
        {"empty", WriteFile(dir, QStringLiteral("empty.icc"), {})},
        {"not ICC at all", WriteFile(dir, QStringLiteral("text.icc"), QByteArray("plain words\n").repeated(30))},
        {"truncated", WriteFile(dir, QStringLiteral("truncated.icc"), good.first(good.size() / 2))},
        {"header size larger than the file", WriteFile(dir, QStringLiteral("large.icc"), headerTooLarge)},
        {"tag outside the file", WriteFile(dir, QStringLiteral("tag.icc"), tagOutside)},
        {"mluc record outside its element", WriteFile(dir, QStringLiteral("mluc.icc"), mlucOutside)},
        {"missing file", dir.filePath(QStringLiteral("missing.icc"))},
        {"folder", dir.path()},
    };
    // A good file last: every file is reported before the run fails.
    const QString goodPath = WriteFile(dir, QStringLiteral("good.icc"), good);
    QStringList paths;
    for (const auto& c : kCases)
        paths.append(c.path);
    paths.append(goodPath);

    const RunResult run = Tesselctl(QStringList {QStringLiteral("--json")} << paths);
    ExpectCleanRun(run);
    EXPECT_EQ(run.exitCode, 1);
    const QJsonArray reports = JsonReports(run);
    ASSERT_EQ(reports.size(), paths.size());
    // The cases were added to paths first and in this order, so their index is also that of their
    // report.
    for (size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(kCases[i].name);
        const QJsonObject report = reports[qsizetype(i)].toObject();
        EXPECT_EQ(report[QStringLiteral("file")].toString(), kCases[i].path);
        // Compared as a JSON value because toBool() would also give false for a missing field.
        EXPECT_EQ(report[QStringLiteral("valid")], QJsonValue(false));
        EXPECT_EQ(report[QStringLiteral("acceptable")], QJsonValue(false));
        // isNull() holds only for a null that is written out; a missing field is undefined and
        // fails.
        for (const char* key :
             {"size", "version", "deviceClass", "colorSpace", "kind", "description", "copyright", "created"})
            EXPECT_TRUE(report[QLatin1String(key)].isNull()) << key;
    }
    const QJsonObject last = reports.last().toObject();
    EXPECT_EQ(last[QStringLiteral("valid")], QJsonValue(true));
    EXPECT_EQ(last[QStringLiteral("kind")], QJsonValue(QStringLiteral("rgb")));
    EXPECT_EQ(last[QStringLiteral("description")], QJsonValue(QStringLiteral("Good")));
    // The test sets no date, so this is the one IccBuilder puts into the header.
    EXPECT_EQ(last[QStringLiteral("created")], QJsonValue(QStringLiteral("2023-03-14")));

    // Plain output names each file, and fails the same way.
    const RunResult plain = Tesselctl(paths);
    ExpectCleanRun(plain);
    EXPECT_EQ(plain.exitCode, 1);
    for (const QString& path : paths)
        EXPECT_TRUE(plain.out.contains(path.toUtf8())) << path.toStdString();
}

TEST(InspectCommandTest, PlainOutputKeepsFileTextOffTheTerminal)
{
    QTemporaryDir dir;
    const QString path = WriteFile(dir, QStringLiteral("escape.icc"),
                                   IccBuilder()
                                       .Tag("desc", DescElement("Nice\x1B]0;owned\x07\x1B[2J"))
                                       .Tag("cprt", TextElement("Free\rline"))
                                       .Build());
    const RunResult run = Tesselctl({path});
    ExpectCleanRun(run);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.contains("Nice"));
    EXPECT_FALSE(run.out.contains('\x1B'));
    EXPECT_FALSE(run.out.contains('\r'));
}

TEST(InspectCommandTest, BadArguments)
{
    // The last row names a path as well, so the unknown option is the mistake and not a lack of
    // files.
    const struct {
        const char* name;
        QStringList arguments;
    } kCases[] = {
        {"no file", {}},
        {"only --json", {QStringLiteral("--json")}},
        {"unknown option", {QStringLiteral("--yaml"), QStringLiteral("/dev/null")}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const RunResult run = Tesselctl(c.arguments);
        ExpectCleanRun(run);
        EXPECT_EQ(run.exitCode, 1);
        // With --json, even a usage error is one document.
        if (c.arguments.contains(QStringLiteral("--json")))
            EXPECT_EQ(QJsonDocument::fromJson(run.out).object().value(QStringLiteral("code")), "bad-arguments");
        else
            EXPECT_TRUE(run.out.isEmpty());
        // The message on standard error is expected with --json too.
        EXPECT_FALSE(run.err.isEmpty());
    }
}

} // namespace
