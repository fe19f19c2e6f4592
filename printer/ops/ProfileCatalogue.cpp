// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/ops/ProfileCatalogue.h"

#include "profile/ColorProfile.h"
#include "profile/LineEnds.h"
#include "profile/ProfileList.h"

#include <QStringView>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A case-sensitive prefix test of a fixed length: a compare of that many
// bytes, which the compiler turns into a few loads. A character-by-character
// compare per head and key cost as much as the rest of the parse.
template <size_t N>
bool StartsWith(QStringView line, const char16_t (&head)[N])
{
    constexpr size_t kLength = N - 1; // without the terminating null
    return size_t(line.size()) >= kLength && std::memcmp(line.utf16(), head, kLength * sizeof(char16_t)) == 0;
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
struct HeadNumber {
    uint32_t value = 0;
    std::optional<CatalogueRefusal> refusal;
};

HeadNumber LeadingNumber(QStringView text)
{
    constexpr uint32_t kHighest = 65535;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-'))
        return {0, CatalogueRefusal::kSignedNumber};
    uint32_t value = 0;
    for (qsizetype i = 0; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > kHighest)
            return {0, CatalogueRefusal::kNumberPastHighest};
    }
    return {value, std::nullopt};
}

// The section a head line opens: its kind and how many characters the head
// takes before the number; 0 for a line that is no head. The heads differ
// in their second character, so that picks the only one to compare.
struct SectionHead {
    ZanType kind = kZanTypeNone;
    qsizetype length = 0;
};

SectionHead MatchSectionHead(QStringView line)
{
    if (line.size() < 2)
        return {};
    switch (line[1].unicode()) {
    case u'R': return StartsWith(line, u"[RGB") ? SectionHead {kZanTypeRGB, 4} : SectionHead {};
    case u'C': return StartsWith(line, u"[CMYK") ? SectionHead {kZanTypeCMYKSim, 5} : SectionHead {};
    case u'P': return StartsWith(line, u"[PRINTER") ? SectionHead {kZanTypePrinter, 8} : SectionHead {};
    case u'L': return StartsWith(line, u"[LINKED") ? SectionHead {kZanTypeCMYKLink, 7} : SectionHead {};
    default: return {};
    }
}

// The records' strings, all in one block: a catalogue of a thousand records
// would otherwise cost two thousand allocations, more than the rest of the
// parse. Each string is a QString of its own that shares the block (its
// reference count keeps the block alive for as long as any string or copy
// of one lives), so it behaves as any other QString: a change detaches it,
// and each ends in a null as QString's own data does.
class StringBlock {
public:
    // Room for `strings` non-empty strings of `characters` in all, their
    // nulls included; exactly that many are then to be added.
    StringBlock(qsizetype characters, int strings) : mBlock(characters, Qt::Uninitialized)
    {
        // One count for all the strings instead of one atomic step each.
        if (strings > 0)
            mBlock.data_ptr().d_ptr()->ref_.fetchAndAddRelaxed(strings);
    }

    QString Add(QStringView text)
    {
        if (text.isEmpty())
            return text.toString();
        // Written through the block's own pointer: QString::data() would
        // detach, the strings already made sharing the block.
        QString::DataPointer& block = mBlock.data_ptr();
        char16_t* at = block.data() + mUsed;
        std::memcpy(at, text.utf16(), size_t(text.size()) * sizeof(char16_t));
        at[text.size()] = u'\0';
        mUsed += text.size() + 1;
        return QString(QString::DataPointer(block.d_ptr(), at, text.size()));
    }

private:
    QString mBlock;
    qsizetype mUsed = 0;
};

} // namespace

const char* CatalogueRefusalText(CatalogueRefusal refusal)
{
    switch (refusal) {
    case CatalogueRefusal::kOddByteCount: return "catalogue: an odd number of bytes is no UTF-16 text";
    case CatalogueRefusal::kSignedNumber: return "catalogue: section head: a signed number names no profile";
    case CatalogueRefusal::kNumberPastHighest: return "catalogue: section head: number past 65535";
    }
    return "catalogue: unknown refusal";
}

std::optional<QString> DecodeCatalogueText(const QByteArray& bytes, CatalogueRefusal* refusal)
{
    if (bytes.size() % 2) {
        if (refusal)
            *refusal = CatalogueRefusal::kOddByteCount;
        return std::nullopt;
    }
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

void ParseProfileCatalogue(const QString& text, ProfileList& list, std::vector<CatalogueSkip>* skipped)
{
    const QStringView all(text);
    const char16_t* chars = all.utf16();

    // First the sections and where their values stand, then the records
    // with their strings in one run: the strings, the bulk of the cost,
    // come cheaper made together than between the steps of the scan.
    struct Section {
        ZanType kind;
        uint32_t number;
        TextRange fileName {-1, 0}; // start -1: no such key
        TextRange comment {-1, 0};
    };
    std::vector<Section> sections;
    bool error = false;
    Section* current = nullptr;
    qsizetype lineNumber = 0;
    ForEachLine(all, [&](TextRange lineRange) {
        const QStringView line(chars + lineRange.start, lineRange.length);
        ++lineNumber;
        if (line.isEmpty())
            return;

        // Every line that matters starts with '[', 'C' or 'F'.
        const char16_t first = line[0].unicode();
        if (first == u'[') {
            if (StartsWith(line, u"[Error]")) {
                error = true;
                return;
            }
            const SectionHead head = MatchSectionHead(line);
            if (head.kind == kZanTypeNone)
                return;
            // Every head with a number makes a record; a section whose
            // number is none is skipped, keys and all.
            const HeadNumber number = LeadingNumber(line.sliced(head.length));
            if (number.refusal) {
                if (skipped)
                    skipped->push_back({lineNumber, *number.refusal});
                current = nullptr;
                return;
            }
            current = &sections.emplace_back(Section {head.kind, number.value});
            return;
        }
        // The printer's error text ("Status=...") is of no use to us.
        if (error || !current)
            return;
        // A repeated key replaces the value before it.
        if (first == u'C' && StartsWith(line, u"Comment="))
            current->comment = {lineRange.start + 8, lineRange.length - 8};
        else if (first == u'F' && StartsWith(line, u"FileName="))
            current->fileName = {lineRange.start + 9, lineRange.length - 9};
    });

    qsizetype characters = 0;
    int nonEmpty = 0;
    for (const Section& section : sections) {
        for (const TextRange& value : {section.fileName, section.comment}) {
            if (value.start >= 0 && value.length > 0) {
                characters += value.length + 1;
                ++nonEmpty;
            }
        }
    }
    StringBlock strings(characters, nonEmpty);
    for (const Section& section : sections) {
        ColorProfile* record = list.AddNewProfile();
        record->SetZanType(section.kind);
        record->SetProfileID(section.number);
        if (section.fileName.start >= 0)
            record->SetFileName(strings.Add(all.sliced(section.fileName.start, section.fileName.length)));
        if (section.comment.start >= 0)
            record->SetComments(strings.Add(all.sliced(section.comment.start, section.comment.length)));
    }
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
