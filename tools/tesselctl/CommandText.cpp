#include "CommandText.h"

QString KindWord(ZanType kind)
{
    switch (kind) {
    case kZanTypeRGB: return QStringLiteral("rgb");
    case kZanTypePrinter: return QStringLiteral("printer");
    case kZanTypeCMYKSim: return QStringLiteral("cmyk");
    case kZanTypeCMYKLink: return QStringLiteral("link");
    default: return {};
    }
}

std::optional<ZanType> KindFromWord(const QString& word)
{
    for (ZanType kind : {kZanTypeRGB, kZanTypePrinter, kZanTypeCMYKSim, kZanTypeCMYKLink}) {
        if (word == KindWord(kind))
            return kind;
    }
    return std::nullopt;
}

QString VersionText(uint32_t version)
{
    return QStringLiteral("0x%1").arg(version, 8, 16, QLatin1Char('0'));
}

QJsonValue StringOrNull(const QString& text)
{
    return text.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

QString PlainText(const QString& text)
{
    QString plain = text;
    for (QChar& c : plain) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    }
    return plain;
}
