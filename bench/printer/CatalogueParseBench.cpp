// Decoding and parsing a full catalogue (every number of all four kinds),
// against a baseline that only decodes the UTF-16 and splits the lines: once
// into views of the text, once into strings of their own.
// Target: at most 3x the baseline.

#include "BenchReport.h"

#include "printer/ProfileCatalogue.h"
#include "profile/ProfileList.h"

#include <QList>
#include <QStringDecoder>
#include <cstdio>
#include <vector>

namespace {

QByteArray FullCatalogue()
{
    QString text;
    for (const char* head : {"[RGB", "[PRINTER", "[CMYK", "[LINKED"}) {
        for (int id = 1; id <= 251; ++id) {
            text += QStringLiteral("%1%2]\r\nFileName=Profile %2 for the press.icc\r\nComment=Proof %2, coated stock\r\n")
                        .arg(QLatin1String(head))
                        .arg(id);
        }
    }
    QByteArray bytes;
    for (const QChar c : text) {
        bytes += char(c.unicode() >> 8);
        bytes += char(c.unicode() & 0xFF);
    }
    return bytes;
}

} // namespace

int main()
{
    const QByteArray bytes = FullCatalogue();
    constexpr int kRepetitions = 301;
    size_t checked = 0;

    auto baselineRun = [&] {
        QStringDecoder decoder(QStringConverter::Utf16BE);
        const QString text = decoder(bytes);
        checked += size_t(QStringView(text).split(u'\n').size());
    };
    // The same with the lines as strings of their own, as QString::split
    // makes them: what a parser that first splits its text would pay.
    auto stringSplitRun = [&] {
        QStringDecoder decoder(QStringConverter::Utf16BE);
        const QString text = decoder(bytes);
        checked += size_t(text.split(u'\n').size());
    };
    auto parseRun = [&] {
        const std::optional<QString> text = DecodeCatalogueText(bytes);
        ProfileList list;
        ParseProfileCatalogue(*text, list);
        checked += size_t(list.GetCount());
    };

    // For the report: what the records alone cost (made, filled, freed).
    std::vector<QString> names, comments;
    for (int i = 0; i < 1004; ++i) {
        names.push_back(QStringLiteral("Profile %1 for the press.icc").arg(i));
        comments.push_back(QStringLiteral("Proof %1, coated stock").arg(i));
    }
    auto recordsRun = [&] {
        ProfileList list;
        for (int i = 0; i < 1004; ++i) {
            ColorProfile* profile = list.AddNewProfile();
            profile->SetZanType(kZanTypeRGB);
            profile->SetProfileID(uint32_t(i));
            // Copies made from views, as the parser makes them.
            profile->SetFileName(QStringView(names[size_t(i)]).toString());
            profile->SetComments(QStringView(comments[size_t(i)]).toString());
        }
        checked += size_t(list.GetCount());
    };

    baselineRun();
    parseRun();
    std::vector<double> ratios;
    double baseline = 0, parse = 0;
    for (int round = 0; round < 3; ++round) {
        baseline = MedianMicroseconds(kRepetitions, baselineRun);
        parse = MedianMicroseconds(kRepetitions, parseRun);
        ratios.push_back(parse / baseline);
    }
    std::sort(ratios.begin(), ratios.end());
    const double ratio = ratios[1];
    const double records = MedianMicroseconds(kRepetitions, recordsRun);
    const double stringSplit = MedianMicroseconds(kRepetitions, stringSplitRun);
    std::printf("Full catalogue: 1004 records, %lld bytes of UTF-16 (median of %d, middle of 3 rounds)\n",
                static_cast<long long>(bytes.size()), kRepetitions);
    std::printf("  decode + split lines:   %9.1f us\n", baseline);
    std::printf("  decode + parse:         %9.1f us per parse\n", parse);
    std::printf("  (1004 records alone:    %9.1f us, not part of the ratio)\n", records);
    // Every record owns a copy of its file name and comment, as the records
    // outlive the text; the split into strings of their own shows what that
    // kind of work costs a plain program.
    std::printf("  decode + split into strings: %5.1f us\n", stringSplit);
    BenchReport report;
    if (checked == 0)
        report.Failed("catalogue parse", "nothing parsed");
    report.AtMost("catalogue parse (1004 records) / decode + split into views", Micro(parse), Micro(baseline), 3.0,
                  ratio);
    report.AtMost("catalogue parse (1004 records) / decode + split into strings", Micro(parse), Micro(stringSplit),
                  3.0);
    return report.Finish();
}
