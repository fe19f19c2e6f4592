// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding and parsing a full catalogue (every number of all four kinds),
// against a baseline that only decodes the UTF-16 and splits the lines into
// views of the text. Bar: at most 2x the baseline; goal: 1.5x.
//
// For scale: the same split into strings of their own, and what 2008
// strings made one by one would cost (the records' file names and comments,
// which the parse makes in one block instead).

#include "BenchReport.h"

#include "printer/ops/ProfileCatalogue.h"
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
            text +=
                QStringLiteral("%1%2]\r\nFileName=Profile %2 for the press.icc\r\nComment=Proof %2, coated stock\r\n")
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

    // The strings alone: what any parse that keeps them pays.
    auto stringsRun = [&] {
        std::vector<QString> strings;
        strings.reserve(2008);
        for (int i = 0; i < 1004; ++i) {
            strings.push_back(QStringView(names[size_t(i)]).toString());
            strings.push_back(QStringView(comments[size_t(i)]).toString());
        }
        checked += strings.size();
    };

    baselineRun();
    parseRun();
    // Baseline and parse alternate, so that both meet the same machine
    // state; the figure is the median of the rounds' ratios.
    auto alternating = [&](auto& first, auto& second, std::vector<double>& ratios, double& a, double& b) {
        for (int round = 0; round < 5; ++round) {
            std::vector<double> firstTimes, secondTimes;
            for (int i = 0; i < kRepetitions; ++i) {
                firstTimes.push_back(MedianMicroseconds(1, first));
                secondTimes.push_back(MedianMicroseconds(1, second));
            }
            a = Median(firstTimes);
            b = Median(secondTimes);
            ratios.push_back(b / a);
        }
    };
    std::vector<double> ratios, stringRatios, floorRatios;
    double baseline = 0, parse = 0, stringSplit = 0, records = 0, strings = 0, unused = 0;
    alternating(baselineRun, parseRun, ratios, baseline, parse);
    alternating(baselineRun, stringSplitRun, stringRatios, unused, stringSplit);
    alternating(baselineRun, stringsRun, floorRatios, unused, strings);
    records = MedianMicroseconds(kRepetitions, recordsRun);
    std::printf("Full catalogue: 1004 records, %lld bytes of UTF-16 (median of %d, 5 rounds)\n",
                static_cast<long long>(bytes.size()), kRepetitions);
    std::printf("  decode + split lines:        %9.1f us\n", baseline);
    std::printf("  decode + parse:              %9.1f us\n", parse);
    std::printf("  decode + split into strings: %9.1f us\n", stringSplit);
    std::printf("  1004 records alone:          %9.1f us (made, filled with two strings, freed)\n", records);
    std::printf("  their 2008 strings alone:    %9.1f us\n", strings);
    BenchReport report;
    if (checked == 0)
        report.Failed("catalogue parse", "nothing parsed");
    report.AtMost("catalogue parse (1004 records) / decode + split into views", Micro(parse), Micro(baseline), 2.0,
                  Median(ratios));
    report.Info("the same, against the goal of 1.5x", Micro(parse), Micro(1.5 * baseline), Median(ratios) / 1.5);
    report.Info("decode + split into strings / decode + split into views", Micro(stringSplit), Micro(baseline),
                Median(stringRatios));
    report.Info("2008 strings made one by one / decode + split into views", Micro(strings), Micro(baseline),
                Median(floorRatios));
    return report.Finish();
}
