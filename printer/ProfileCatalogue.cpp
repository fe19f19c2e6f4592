#include "printer/ProfileCatalogue.h"

#include "profile/ColorProfile.h"
#include "profile/LineEnds.h"
#include "profile/ProfileList.h"

#include <QStringView>
#include <memory>
#include <string_view>

namespace {

using namespace std::string_view_literals;

constexpr std::u16string_view kErrorHead = u"[Error]"sv;
constexpr std::u16string_view kCommentKey = u"Comment="sv;
constexpr std::u16string_view kFileNameKey = u"FileName="sv;

// An inline, case-sensitive prefix test; the catalogue has thousands of lines.
bool StartsWith(QStringView line, std::u16string_view head)
{
    return size_t(line.size()) >= head.size() &&
           std::char_traits<char16_t>::compare(line.utf16(), head.data(), head.size()) == 0;
}

// True when text ends a line anywhere with something else than LF or CR LF.
bool HasOtherLineEnds(QStringView text)
{
    if (text.contains(u'\u2028') || text.contains(u'\u2029'))
        return true;
    for (qsizetype cr = text.indexOf(u'\r'); cr >= 0; cr = text.indexOf(u'\r', cr + 1)) {
        if (cr + 1 >= text.size() || text[cr + 1] != u'\n')
            return true;
    }
    return false;
}

// Calls visit(line) for every line of text, the last one ending at the end
// of the text; an empty text has no lines.
template <typename Visit>
void ForEachLine(QStringView text, Visit visit)
{
    const qsizetype size = text.size();
    const char16_t* chars = text.utf16();
    qsizetype start = 0;
    if (!HasOtherLineEnds(text)) {
        // Only LF and CR LF: let the library's fast search find them.
        while (start < size) {
            qsizetype next = text.indexOf(u'\n', start);
            if (next < 0)
                next = size;
            const qsizetype end = (next > start && next < size && chars[next - 1] == u'\r') ? next - 1 : next;
            visit(TextRange {start, end - start});
            start = next + 1;
        }
        return;
    }
    while (start < size) {
        qsizetype end = start;
        while (end < size && !IsCatalogueLineEnd(chars[end]))
            ++end;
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
    QChar* out = text.data();
    for (qsizetype i = 0; i < size / 2; ++i) {
        const uint8_t a = data[2 * i];
        const uint8_t b = data[2 * i + 1];
        out[i] = QChar(char16_t(littleEndian ? (b << 8 | a) : (a << 8 | b)));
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
    bool error = false;
    ColorProfile* current = nullptr;

    ForEachLine(all, [&](TextRange lineRange) {
        const QStringView line = all.mid(lineRange.start, lineRange.length);
        auto rest = [&](std::u16string_view head) {
            const TextRange r = RemainderRange({lineRange.start, qsizetype(head.size())}, lineRange);
            return all.mid(r.start, r.length);
        };
        if (line.isEmpty())
            return;

        // Every line that matters starts with '[', 'C' or 'F'.
        if (line[0] == u'[') {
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
                auto profile = std::make_unique<ColorProfile>();
                profile->SetZanType(section.kind);
                profile->SetProfileID(*number);
                current = list.AddProfile(std::move(profile));
                return;
            }
            return;
        }
        // The printer's error text ("Status=...") is of no use to us.
        if (error || !current)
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
