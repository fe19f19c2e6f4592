// The capability probes and their answer cache.

#include "printer/PrinterConnection.h"

#include "base/TickClock.h"
#include "printer/PJLCommands.h"
#include "printer/Progress.h"

#include <QStringDecoder>

#include <limits>

namespace {

QByteArray FirstLine(const QByteArray& reply)
{
    const qsizetype end = reply.indexOf("\r\n");
    return end < 0 ? reply : reply.left(end);
}

// A printer's text: UTF-8 when the bytes are UTF-8, else Latin-1, as the
// ICC reader takes the 8-bit texts of profiles.
QString DecodePrinterText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

// Blanks, an optional sign, digits; 0 when there are none.
long long LeadingDecimal(const QByteArray& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (value < std::numeric_limits<int32_t>::max())
            value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

// Hexadecimal digits of text[from, from + count) up to the first other
// character; only the characters that exist are read.
uint32_t HexGroup(const QByteArray& text, qsizetype from, qsizetype count)
{
    uint32_t value = 0;
    for (qsizetype i = from; i < from + count && i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        value = value * 16 + uint32_t(digit);
    }
    return value;
}

} // namespace

int32_t PrinterConnection::AskCached(const QByteArray& command, QByteArray& cache, PJLEcho echo)
{
    if (!cache.isEmpty())
        return kPrinterOK;
    // Only a complete answer is cached: a cut-off one would otherwise be
    // taken for the printer's word until the next Refresh.
    QByteArray reply;
    const int32_t status = DoPJLCommand(command, &reply, PJLAnswer::kText, echo);
    if (status < 0)
        return status;
    cache = reply;
    return kPrinterOK;
}

int32_t PrinterConnection::PJLPrinterAvailable()
{
    QByteArray reply;
    return DoPJLCommand(PJLEchoCommand(TickCount()), &reply, PJLAnswer::kText, PJLEcho::kMatch);
}

int32_t PrinterConnection::PJLPrinterHasFileSystem()
{
    const int32_t status = AskCached(kPJLInfoFileSystem, mFileSystemReply, PJLEcho::kSkipLine);
    if (status < 0)
        return status;
    return mFileSystemReply.contains("HDD0") || mFileSystemReply.contains("SD0") ? 0 : 1;
}

int32_t PrinterConnection::PJLPrinterSupportsProfiles()
{
    const int32_t status = AskCached(kPJLInfoRevision, mRevisionReply, PJLEcho::kSkipLine);
    if (status < 0)
        return status;
    return mRevisionReply.contains("CMSMDL") ? 0 : 1;
}

int32_t PrinterConnection::PJLPrinterModelName()
{
    const int32_t status = AskCached(kPJLInfoID, mIDReply, PJLEcho::kSkipLine);
    if (status < 0)
        return status;
    mModelName = DecodePrinterText(FirstLine(mIDReply));
    return kPrinterOK;
}

int32_t PrinterConnection::PJLPrinterSupportICCProfile()
{
    const int32_t status = AskCached(kPJLInquireICCSupport, mICCSupportReply, PJLEcho::kMatch);
    if (status < 0)
        return status;
    // "0200-0420": versions 2.0.0 to 4.2.0. A count of 0 or less, or no
    // number at all, means the printer states no range.
    const QByteArray line = FirstLine(mICCSupportReply);
    mICCSupportText = QString::fromLatin1(line);
    if (LeadingDecimal(line) > 0) {
        mVersionMin = HexGroup(line, 0, 4) << 16;
        mVersionMax = HexGroup(line, 5, 4) << 16;
    } else {
        mVersionMin = kDefaultVersionMin;
        mVersionMax = kDefaultVersionMax;
    }
    return kPrinterOK;
}

bool PrinterConnection::PrinterAvailable()
{
    ProgressDialogStatus(QStringLiteral("ProgressConnecting"));
    return PJLPrinterAvailable() == 0;
}

bool PrinterConnection::FileSystemExists()
{
    ProgressDialogStatus(QStringLiteral("ProgressCheckingForFilesystem"));
    return PJLPrinterHasFileSystem() == 0;
}

bool PrinterConnection::PrinterHandlesProfiles()
{
    ProgressDialogStatus(QStringLiteral("ProgressCheckingProfileSupport"));
    return PJLPrinterSupportsProfiles() == 0;
}

bool PrinterConnection::PrinterSupportICCProfiles()
{
    ProgressDialogStatus(QStringLiteral("ProgressCheckingICCSupport"));
    return PJLPrinterSupportICCProfile() == 0;
}

uint32_t PrinterConnection::GetSupportProfileVersionMin() const { return mVersionMin; }

uint32_t PrinterConnection::GetSupportProfileVersionMax() const { return mVersionMax; }

uint64_t PrinterConnection::GetAvailableSpace()
{
    ProgressDialogStatus(QStringLiteral("ProgressGettingFilesystemInfo"));
    if (PJLPrinterHasFileSystem() != 0)
        return 0;
    // A line TAB "1:" TAB <field> TAB <free bytes>.
    static const QByteArray kMarker("\r\n\t1:\t");
    const qsizetype marker = mFileSystemReply.indexOf(kMarker);
    if (marker < 0)
        return 0;
    const qsizetype tab = mFileSystemReply.indexOf('\t', marker + kMarker.size());
    if (tab < 0)
        return 0;
    uint64_t value = 0;
    for (qsizetype i = tab + 1; i < mFileSystemReply.size(); ++i) {
        const char c = mFileSystemReply[i];
        if (c < '0' || c > '9')
            break;
        const uint64_t digit = uint64_t(c - '0');
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10)
            return std::numeric_limits<uint64_t>::max();
        value = value * 10 + digit;
    }
    return value;
}

void PrinterConnection::Refresh()
{
    mRevisionReply.clear();
    mFileSystemReply.clear();
    mProfileInfoReply.clear();
    mIDReply.clear();
    mICCSupportReply.clear();
}
