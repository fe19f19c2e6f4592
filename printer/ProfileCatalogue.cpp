#include "printer/ProfileCatalogue.h"

#include "profile/ColorProfile.h"
#include "profile/ProfileList.h"

#include <QStringView>
#include <memory>

namespace {

bool IsLineEnd(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == u'\u2028' || u == u'\u2029';
}

// Calls visit(line) for every line of text, the last one ending at the end
// of the text; an empty text has no lines.
template <typename Visit>
void ForEachLine(QStringView text, Visit visit)
{
    const qsizetype size = text.size();
    qsizetype start = 0;
    while (start < size) {
        qsizetype end = start;
        while (end < size && !IsLineEnd(text[end]))
            ++end;
        visit(TextRange {start, end - start});
        if (end < size && text[end] == u'\r' && end + 1 < size && text[end + 1] == u'\n')
            ++end;
        start = end + 1;
    }
}

// An optional sign, then digits; 0 when no digits follow.
uint32_t LeadingNumber(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        if (value <= 0xFFFFFFFF)
            value = value * 10 + (text[i].unicode() - u'0');
    }
    // A negative or huge number stays out of every kind's number table.
    return negative ? uint32_t(-value) : uint32_t(value);
}

struct SectionHead {
    QStringView head;
    ZanType kind;
};

// Tested in this order.
const SectionHead kSectionHeads[] = {
    {u"[RGB", kZanTypeRGB},
    {u"[CMYK", kZanTypeCMYKSim},
    {u"[PRINTER", kZanTypePrinter},
    {u"[LINKED", kZanTypeCMYKLink},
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
        auto rest = [&](QStringView head) {
            const TextRange r = RemainderRange({lineRange.start, head.size()}, lineRange);
            return all.mid(r.start, r.length);
        };

        if (line.startsWith(u"[Error]")) {
            error = true;
            return;
        }
        for (const SectionHead& section : kSectionHeads) {
            if (!line.startsWith(section.head))
                continue;
            // Every head makes a record, whatever its number.
            auto profile = std::make_unique<ColorProfile>();
            profile->SetZanType(section.kind);
            profile->SetProfileID(LeadingNumber(rest(section.head)));
            current = list.AddProfile(std::move(profile));
            return;
        }
        // The printer's error text ("Status=...") is of no use to us.
        if (error || !current)
            return;
        if (line.startsWith(u"Comment="))
            current->SetComments(rest(u"Comment=").toString());
        else if (line.startsWith(u"FileName="))
            current->SetFileName(rest(u"FileName=").toString());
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
