// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "IccBuilder.h"
#include "SimulatorProcess.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// tesselctl run as a user runs it, in English, with its output collected.
struct CtlResult {
    int exitCode = -1; // -1 when it did not end within the limit
    QByteArray out;
    QByteArray err;
    qint64 milliseconds = 0;
};

class CtlRun {
public:
    explicit CtlRun(const QStringList& arguments);
    // Waits at most limitMs for the end.
    CtlResult Finish(int limitMs);

private:
    QProcess mProcess;
    qint64 mStarted = 0;
};

CtlResult RunCtl(const QStringList& arguments, int limitMs = 15000);

// The run's one JSON document; an empty object, with a test failure, when
// standard output is not one document of the current schema.
QJsonObject JsonOf(const CtlResult& result);
// A document's own members, without those every document carries
// (schemaVersion, exit, code, message, printer).
QJsonObject Payload(QJsonObject document);

// The localised alert text as tesselctl prints it (title, description).
QByteArray AlertText(const char* titleKey, const char* descriptionKey, const QString& named = QString());

// Every file below a folder, by relative path, with its bytes.
using StoreSnapshot = QMap<QString, QByteArray>;
StoreSnapshot Snapshot(const QString& dir);

// Local profile files for the tests, in a temporary folder.
class ProfileFiles {
public:
    // An RGB display profile (kind rgb), version 2.1 unless told.
    QString Rgb(const QString& name, const QByteArray& description, uint32_t version = 0x02100000);
    // A CMYK output profile (kind cmyk; the dialog offers printer and cmyk).
    QString CmykOutput(const QString& name, const QByteArray& description);
    // A grey display profile: not one the printers take.
    QString Gray(const QString& name);
    QString Write(const QString& name, const QByteArray& bytes);

private:
    QTemporaryDir mDir;
};

QByteArray ReadAll(const QString& path);
