// SPDX-License-Identifier: GPL-3.0-or-later
#include "JsonOutput.h"

#include "Command.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <atomic>
#include <limits>
#include <optional>

namespace {

std::atomic<bool> gJson {false};

struct RunObject {
    QJsonObject fields;
    std::optional<int> status;
    QString code;
    QString message;
};

thread_local RunObject tRun;

// Stands in a string for a count above INT64_MAX until the text is made.
// Made fresh each run, so that no text a printer sends can pass for one.
const QString& MarkerToken()
{
    static const QString token = QString::number(QRandomGenerator::system()->generate64(), 16);
    return token;
}

} // namespace

void SetJsonOutput(bool on) { gJson = on; }

bool JsonOutput() { return gJson; }

void SetJsonField(const QString& key, const QJsonValue& value) { tRun.fields.insert(key, value); }

void NoteOutcome(int status, const QString& code, const QString& message)
{
    if (tRun.status && !GraverStatus(status, *tRun.status))
        return;
    tRun.status = status;
    tRun.code = code;
    tRun.message = message;
}

void SetOutcomeMembers(QJsonObject& object, const QString& code, const QString& message)
{
    object.insert(QStringLiteral("code"), code);
    object.insert(QStringLiteral("message"), message.isEmpty() ? QJsonValue() : QJsonValue(message));
}

QJsonObject TakeRunObject(int status)
{
    RunObject run = std::exchange(tRun, RunObject {});
    QJsonObject object = run.fields;
    object.insert(QStringLiteral("exit"), status);
    // A run that ends better than its worst note (an entry skipped, then
    // the rest done) still tells that note; one that noted nothing gets
    // the code of its status.
    if (run.status && status != kExitDone)
        SetOutcomeMembers(object, run.code, run.message);
    else
        SetOutcomeMembers(object, CodeForStatus(status), status == kExitDone ? QString() : run.message);
    return object;
}

QByteArray JsonDocumentText(QJsonObject object)
{
    object.insert(QStringLiteral("schemaVersion"), kJsonSchemaVersion);
    QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Indented);
    // The marker as JSON writes it, its control character escaped.
    const QString written = QStringLiteral("\\u0001u64-%1:").arg(MarkerToken());
    if (!text.contains(written.toLatin1()))
        return text;
    const QRegularExpression counts(QStringLiteral("\"%1([0-9]+)\"").arg(QRegularExpression::escape(written)));
    return QString::fromUtf8(text).replace(counts, QStringLiteral("\\1")).toUtf8();
}

QJsonValue JsonUnsigned(uint64_t value)
{
    if (value <= uint64_t(std::numeric_limits<qint64>::max()))
        return qint64(value);
    return QStringLiteral("\x01u64-%1:").arg(MarkerToken()) + QString::number(qulonglong(value));
}

QString CodeForStatus(int status)
{
    switch (status) {
    case kExitDone: return QStringLiteral("done");
    case kExitBadArguments: return QStringLiteral("bad-arguments");
    case kExitPrinterUnavailable: return QStringLiteral("printer-unavailable");
    case kExitNotAcceptable: return QStringLiteral("profile-not-acceptable");
    case kExitNumberUsed: return QStringLiteral("number-used");
    case kExitPrinterRefused: return QStringLiteral("printer-refused");
    case kExitNotStored: return QStringLiteral("not-stored");
    default: return QStringLiteral("status-%1").arg(status);
    }
}

QString TrimmedCode(const QString& code) { return code.trimmed(); }
