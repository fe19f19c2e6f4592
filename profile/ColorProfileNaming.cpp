// SPDX-License-Identifier: GPL-3.0-or-later
// The printer-side names of a profile's two files, its info text, and the
// display texts of its kind and number.

#include "profile/ColorProfile.h"

#include "base/TesselInfo.h"
#include "profile/PrinterText.h"
#include "profile/UserLocale.h"

namespace {

constexpr uint16_t kSymbolSetJapanese = 5;
constexpr uint16_t kSymbolSetOther = 8;

// The info text is key=value lines read by the printer, and its lines come
// back in the catalogue: a line end of the catalogue's (U+2028 and U+2029
// besides CR and LF) or any other control character in a user's text must
// not start a line of its own there.
// Each of those is a separator or a control character.
QString SingleLine(const QString& text) { return OneLineText(text); }

} // namespace

QString ColorProfile::InfoFieldText(const QString& text) { return SingleLine(text); }

QString ColorProfile::BuildPrinterPath(const char* suffix) const
{
    if (!IsKnownZanType(mZanType))
        return {};
    TesselInfo info(mBundle);
    return info.GetPrinterPath(0) + info.GetPrinterPath(mZanType + 1) + QLatin1Char('\\') + QString::number(mProfileID)
        + QLatin1String(suffix);
}

QByteArray ColorProfile::GetName() const
{
    const QString name = BuildPrinterPath("_Pro_icc");
    return name.isNull() ? QByteArray() : name.toUtf8();
}

QByteArray ColorProfile::GetInfoName() const
{
    const QString name = BuildPrinterPath("_Information");
    return name.isNull() ? QByteArray() : name.toUtf8();
}

QString ColorProfile::CopyInfoDownloadString() const
{
    if (!IsKnownZanType(mZanType))
        return {};
    TesselInfo info(mBundle);
    const QString crlf = QStringLiteral("\r\n");
    QString text;
    text.reserve(4096);
    text += QLatin1Char('[') + info.GetDownloadInfo(mZanType) + QString::number(mProfileID) + QLatin1Char(']') + crlf;
    text += QStringLiteral("SymbolSet=%1").arg(GetSymbolSet()) + crlf;
    text +=
        QStringLiteral("Path=") + info.GetPrinterPath(0) + info.GetPrinterPath(mZanType + 1) + QLatin1Char('\\') + crlf;
    // The profile's own creation date, not the day of the upload.
    text += QStringLiteral("Date=%1%2%3")
                .arg(mCreationDate.year, 4, 10, QLatin1Char('0'))
                .arg(mCreationDate.month, 2, 10, QLatin1Char('0'))
                .arg(mCreationDate.day, 2, 10, QLatin1Char('0'))
        + crlf;
    text += QStringLiteral("FileName=") + SingleLine(mFileName) + crlf;
    text += QStringLiteral("Comment=") + SingleLine(mComments) + crlf;
    return text;
}

uint16_t ColorProfile::GetSymbolSet() const
{
    return CurrentUserLocale().japanese ? kSymbolSetJapanese : kSymbolSetOther;
}

const QString& ColorProfile::GetProfileIDAsString() const
{
    if (mIDText.isNull())
        mIDText = QString::number(mProfileID);
    return mIDText;
}

const QString& ColorProfile::GetZanTypeAsString() const
{
    if (mZanTypeText.isNull())
        mZanTypeText = TesselInfo(mBundle).GetProfileType(IsKnownZanType(mZanType) ? mZanType : 4);
    return mZanTypeText;
}
