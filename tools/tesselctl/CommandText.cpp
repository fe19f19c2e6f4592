#include "CommandText.h"

#include <QJsonDocument>

QString KindWord(ZanType kind) { return QString::fromLatin1(ZanTypeWord(kind)); }

std::optional<ZanType> KindFromWord(const QString& word) { return ZanTypeFromWord(word.toStdString()); }

QString VersionText(uint32_t version) { return QStringLiteral("0x%1").arg(version, 8, 16, QLatin1Char('0')); }

QJsonValue StringOrNull(const QString& text) { return text.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(text); }

QString PlainText(const QString& text)
{
    QString plain = text;
    for (QChar& c : plain) {
        switch (c.category()) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph: c = QLatin1Char('?'); break;
        default: break;
        }
    }
    return plain;
}

QByteArray JsonWithUnsigned(QJsonObject object, const QString& key, uint64_t value)
{
    object.insert(key, 0);
    QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Indented);
    // The key as JSON writes it: {"key":0} without its brace and ":0}".
    const QByteArray single = QJsonDocument(QJsonObject {{key, 0}}).toJson(QJsonDocument::Compact);
    const QByteArray quotedKey = single.mid(1, single.size() - 4);
    // Every member of the top level starts a line of its own, and no string
    // holds a raw line break: this finds the member and nothing else.
    const QByteArray needle = "\n    " + quotedKey + ": 0";
    const qsizetype at = json.indexOf(needle);
    if (at >= 0)
        json.replace(at + needle.size() - 1, 1, QByteArray::number(qulonglong(value)));
    return json;
}
