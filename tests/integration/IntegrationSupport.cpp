// SPDX-License-Identifier: GPL-3.0-or-later
#include "IntegrationSupport.h"

#include "base/Bundle.h"
#include "support/TestBundle.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QProcessEnvironment>

// Starts tesselctl in a fixed English locale and gathers what the tests compare: its results, its
// JSON, its alert texts and the files it leaves behind. A CtlRun starts the process when it is
// made and Finish waits for it, so several can run side by side, while RunCtl does both steps for
// the plain case. JsonOf and AlertText then check or build the expected output, and Snapshot reads
// a folder for comparison before and after a run. ProfileFiles writes small ICC profiles whose
// class and colour space decide how tesselctl treats them.
CtlRun::CtlRun(const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
    environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
    mProcess.setProcessEnvironment(environment);
    mStarted = QDateTime::currentMSecsSinceEpoch();
    mProcess.start(ExecutableDir() + QStringLiteral("/tesselctl"), arguments);
}

CtlResult CtlRun::Finish(int limitMs)
{
    CtlResult result;
    // A crash or an overrun leaves the exit code at -1, which no status expected by a test can
    // match.
    if (mProcess.waitForFinished(limitMs) && mProcess.exitStatus() == QProcess::NormalExit)
        result.exitCode = mProcess.exitCode();
    // A process past its limit is killed and waited for, so it is not left running against a
    // simulator, and what it had printed by then can still be read below.
    if (mProcess.state() != QProcess::NotRunning) {
        mProcess.kill();
        mProcess.waitForFinished(5000);
    }
    result.milliseconds = QDateTime::currentMSecsSinceEpoch() - mStarted;
    result.out = mProcess.readAllStandardOutput();
    result.err = mProcess.readAllStandardError();
    return result;
}

CtlResult RunCtl(const QStringList& arguments, int limitMs) { return CtlRun(arguments).Finish(limitMs); }

QJsonObject JsonOf(const CtlResult& result)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(result.out, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << result.out.constData();
    EXPECT_TRUE(document.isObject()) << result.out.constData();
    const QJsonObject object = document.object();
    EXPECT_EQ(object.value(QStringLiteral("schemaVersion")), 1) << result.out.constData();
    // The document repeats the exit status, and it must be the one the process really ended with.
    EXPECT_EQ(object.value(QStringLiteral("exit")), result.exitCode) << result.out.constData();
    return object;
}

QJsonObject Payload(QJsonObject document)
{
    for (const char* key : {"schemaVersion", "exit", "code", "message", "printer"})
        document.remove(QLatin1String(key));
    return document;
}

QByteArray AlertText(const char* titleKey, const char* descriptionKey, const QString& named)
{
    const Bundle& bundle = ShippedBundle(QStringLiteral("en"));
    QString title = bundle.CopyLocalizedString(QString::fromLatin1(titleKey));
    // The default argument is a null string and leaves the title alone. An empty name that is not
    // null is still put in place of the title's marker.
    if (!named.isNull())
        title = title.arg(named);
    return (title + QLatin1Char('\n') + bundle.CopyLocalizedString(QString::fromLatin1(descriptionKey))
            + QLatin1Char('\n'))
        .toUtf8();
}

StoreSnapshot Snapshot(const QString& dir)
{
    StoreSnapshot files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Keys are relative to the folder, so snapshots of different folders with the same content
        // compare equal.
        files.insert(QDir(dir).relativeFilePath(path), ReadAll(path));
    }
    return files;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString ProfileFiles::Write(const QString& name, const QByteArray& bytes) { return WriteFile(mDir, name, bytes); }

QString ProfileFiles::Rgb(const QString& name, const QByteArray& description, uint32_t version)
{
    return Write(name,
                 IccBuilder()
                     .Version(version)
                     .DeviceClass("mntr")
                     .ColorSpace("RGB ")
                     .Tag("desc", DescElement(description))
                     .Build());
}

QString ProfileFiles::CmykOutput(const QString& name, const QByteArray& description)
{
    return Write(name,
                 IccBuilder().DeviceClass("prtr").ColorSpace("CMYK").Tag("desc", DescElement(description)).Build());
}

QString ProfileFiles::Gray(const QString& name)
{
    // There is no description tag here, unlike in the other two: the colour space alone is meant
    // to make the profile unfit.
    return Write(name, IccBuilder().DeviceClass("mntr").ColorSpace("GRAY").Build());
}
