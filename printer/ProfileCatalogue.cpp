#include "printer/ProfileCatalogue.h"

#include "profile/ColorProfile.h"
#include "profile/LineEnds.h"
#include "profile/ProfileList.h"

#include <QStringView>
#include <bit>
#include <cstring>
#include <memory>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using namespace std::string_view_literals;

constexpr std::u16string_view kErrorHead = u"[Error]"sv;
constexpr std::u16string_view kCommentKey = u"Comment="sv;
constexpr std::u16string_view kFileNameKey = u"FileName="sv;

// An inline, case-sensitive prefix test; the catalogue has thousands of lines.
bool StartsWith(QStringView line, std::u16string_view head)
{
    return size_t(line.size()) >= head.size()
        && std::char_traits<char16_t>::compare(line.utf16(), head.data(), head.size()) == 0;
}

// The offset of the first line end (IsCatalogueLineEnd: LF, CR, U+2028,
// U+2029) in chars[from, size), or size. One pass, eight characters at a
// time where the processor compares them at once; a catalogue is thousands
// of short lines, and a search per kind of line end cost more than the parse.
qsizetype FindLineEnd(const char16_t* chars, qsizetype from, qsizetype size)
{
    qsizetype i = from;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi16(u'\n');
    const __m128i cr = _mm_set1_epi16(u'\r');
    const __m128i separators = _mm_set1_epi16(short(u'\u2029'));
    const __m128i one = _mm_set1_epi16(1);
    for (; i + 8 <= size; i += 8) {
        const __m128i run = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + i));
        // U+2028 and U+2029 differ in the lowest bit only.
        const __m128i found = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(run, lf), _mm_cmpeq_epi16(run, cr)),
                                           _mm_cmpeq_epi16(_mm_or_si128(run, one), separators));
        if (const int mask = _mm_movemask_epi8(found))
            return i + __builtin_ctz(unsigned(mask)) / 2;
    }
#endif
    while (i < size && !IsCatalogueLineEnd(chars[i]))
        ++i;
    return i;
}

// Calls visit(line) for every line of text, the last one ending at the end
// of the text; an empty text has no lines. CR LF ends one line.
template <typename Visit>
void ForEachLine(QStringView text, Visit visit)
{
    const qsizetype size = text.size();
    const char16_t* chars = text.utf16();
    qsizetype start = 0;
    while (start < size) {
        qsizetype end = FindLineEnd(chars, start, size);
        visit(TextRange {start, end - start});
        if (end < size && chars[end] == u'\r' && end + 1 < size && chars[end + 1] == u'\n')
            ++end;
        start = end + 1;
    }
}

// The profile number of a head: digits, 0 when none follow. A sign or a
// number past 65535 makes it no number at all: wrapped into range it would
// name another profile (and a deletion of that one would remove the wrong
// files).
std::optional<uint32_t> LeadingNumber(QStringView text)
{
    constexpr uint32_t kHighest = 65535;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-'))
        return std::nullopt;
    uint32_t value = 0;
    for (qsizetype i = 0; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > kHighest)
            return std::nullopt;
    }
    return value;
}

struct SectionHead {
    std::u16string_view head;
    ZanType kind;
};

// Tested in this order.
const SectionHead kSectionHeads[] = {
    {u"[RGB"sv, kZanTypeRGB},
    {u"[CMYK"sv, kZanTypeCMYKSim},
    {u"[PRINTER"sv, kZanTypePrinter},
    {u"[LINKED"sv, kZanTypeCMYKLink},
};

} // namespace

std::optional<QString> DecodeCatalogueText(const QByteArray& bytes)
{
    if (bytes.size() % 2)
        return std::nullopt;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    qsizetype size = bytes.size();
    bool littleEndian = false;
    if (size >= 2 && ((data[0] == 0xFE && data[1] == 0xFF) || (data[0] == 0xFF && data[1] == 0xFE))) {
        littleEndian = data[0] == 0xFF;
        data += 2;
        size -= 2;
    }
    QString text(size / 2, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    const qsizetype units = size / 2;
    qsizetype i = 0;
    if (!littleEndian && std::endian::native == std::endian::little) {
        // Big-endian text on this host: runs of a fixed length of units
        // with their bytes exchanged, a loop the compiler vectorises.
        constexpr qsizetype kRun = 16;
        for (; i + kRun <= units; i += kRun) {
            uint16_t run[kRun];
            std::memcpy(run, data + 2 * i, sizeof run);
            for (uint16_t& unit : run)
                unit = uint16_t((unit << 8) | (unit >> 8));
            std::memcpy(out + i, run, sizeof run);
        }
    }
    for (; i < units; ++i) {
        const uint8_t a = data[2 * i];
        const uint8_t b = data[2 * i + 1];
        out[i] = char16_t(littleEndian ? (b << 8 | a) : (a << 8 | b));
    }
    // QString(0, ...) is already empty but not null.
    if (text.isNull())
        text = QStringLiteral("");
    return text;
}

TextRange RemainderRange(TextRange match, TextRange line)
{
    const qsizetype start = match.start + match.length;
    return {start, line.start + line.length - start};
}

void ParseProfileCatalogue(const QString& text, ProfileList& list)
{
    const QStringView all(text);
    const char16_t* chars = all.utf16();
    bool error = false;
    ColorProfile* current = nullptr;

    ForEachLine(all, [&](TextRange lineRange) {
        const QStringView line(chars + lineRange.start, lineRange.length);
        auto rest = [&](std::u16string_view head) { return line.sliced(qsizetype(head.size())); };
        if (line.isEmpty())
            return;

        // Every line that matters starts with '[', 'C' or 'F'.
        const char16_t first = line[0].unicode();
        if (first == u'[') {
            if (StartsWith(line, kErrorHead)) {
                error = true;
                return;
            }
            for (const SectionHead& section : kSectionHeads) {
                if (!StartsWith(line, section.head))
                    continue;
                // Every head with a number makes a record; a section whose
                // number is none is skipped, keys and all.
                const std::optional<uint32_t> number = LeadingNumber(rest(section.head));
                if (!number) {
                    current = nullptr;
                    return;
                }
                current = list.AddNewProfile();
                current->SetZanType(section.kind);
                current->SetProfileID(*number);
                return;
            }
            return;
        }
        // The printer's error text ("Status=...") is of no use to us.
        if ((first != u'C' && first != u'F') || error || !current)
            return;
        if (StartsWith(line, kCommentKey))
            current->SetComments(rest(kCommentKey).toString());
        else if (StartsWith(line, kFileNameKey))
            current->SetFileName(rest(kFileNameKey).toString());
    });
}

bool CatalogueReportsError(const QString& text)
{
    const QStringView all(text);
    bool found = false;
    ForEachLine(all, [&](TextRange line) {
        if (!found && all.mid(line.start, line.length).startsWith(u"[Error]", Qt::CaseInsensitive))
            found = true;
    });
    return found;
}
