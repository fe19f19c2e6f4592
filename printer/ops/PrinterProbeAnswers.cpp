// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/ops/PrinterProbeAnswers.h"

#include <QStringDecoder>

#include <limits>

namespace {

// Blanks, an optional sign, digits; 0 when there are none.
long long LeadingDecimal(const QByteArray& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    // A sign with no digit after it still ends at 0, so "-" and "?" give the same result.
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // The limit is tested before the multiplication: value is at most 2147483646 when a digit
        // is added, so it stays below 2^35 and cannot overflow. Further digits are consumed but
        // dropped, which keeps the sign of a very long number right though not its size.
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
        // "0420" builds up as 0, 4, 0x42, 0x420; a group with no leading hexadecimal digit stays
        // 0.
        value = value * 16 + uint32_t(digit);
    }
    return value;
}

} // namespace

bool FileSystemAnswerHasVolume(const QByteArray& answer) { return answer.contains("HDD0") || answer.contains("SD0"); }

bool RevisionAnswerHandlesProfiles(const QByteArray& answer) { return answer.contains("CMSMDL"); }

QByteArray FirstAnswerLine(const QByteArray& answer)
{
    const qsizetype end = answer.indexOf("\r\n");
    return end < 0 ? answer : answer.left(end);
}

QString ModelNameFromIDAnswer(const QByteArray& answer)
{
    const QByteArray line = FirstAnswerLine(answer);
    // Stateless makes a sequence cut off at the end of the line an error, instead of holding it
    // back for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(line);
    // The error flag is set by the decoding, so it can only be asked once text has been built.
    return utf8.hasError() ? QString::fromLatin1(line) : text;
}

Result<ICCVersionRange> ParseICCSupportLine(const QByteArray& line)
{
    // The number only decides whether a range is stated: "0200-0420" gives 200 here, and the
    // groups are then read afresh from the line as hexadecimal.
    const long long count = LeadingDecimal(line);
    if (count <= 0)
        return Failure {QStringLiteral("ICC support: leading number %1 states no version range").arg(count)};
    // The shift puts each group in the upper half of the version field: 0x0200 becomes 0x02000000
    // and 0x0420 becomes 0x04200000. The second group starts at 5, past the separator.
    return ICCVersionRange {HexGroup(line, 0, 4) << 16, HexGroup(line, 5, 4) << 16};
}

Result<uint64_t> ParseFreeSpace(const QByteArray& answer)
{
    static const QByteArray kMarker("\r\n\t1:\t");
    const qsizetype marker = answer.indexOf(kMarker);
    if (marker < 0)
        return Failure {QStringLiteral("file system: no volume line")};
    // The search starts after the marker's own last TAB, so the TAB found is the one that closes
    // the next field.
    const qsizetype tab = answer.indexOf('\t', marker + kMarker.size());
    if (tab < 0)
        return Failure {QStringLiteral("file system: volume line has no TAB before the free bytes")};
    qsizetype i = tab + 1;
    // Checked before the loop, so that a missing number is refused and not taken for 0 free bytes.
    if (i >= answer.size() || answer[i] < '0' || answer[i] > '9')
        return Failure {QStringLiteral("file system: no digit where the free bytes belong")};
    uint64_t value = 0;
    for (; i < answer.size() && answer[i] >= '0' && answer[i] <= '9'; ++i) {
        const uint64_t digit = uint64_t(answer[i] - '0');
        // This is value * 10 + digit > max, rearranged so that the test itself cannot wrap. With
        // value 1844674407370955161, a digit of 5 still fits and a 6 saturates.
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10)
            return std::numeric_limits<uint64_t>::max();
        value = value * 10 + digit;
    }
    return value;
}
