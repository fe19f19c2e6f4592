// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One report line per figure, the same for every benchmark, so that bench/run
// can gather them all into one table:
//
//   BENCH<TAB>figure<TAB>ours<TAB>baseline<TAB>ratio<TAB>target<TAB>met
//
// ours and baseline carry their unit ("12.3 ms", "410.5 MiB/s"); ratio is
// ours / baseline unless the benchmark measured it otherwise (the median of
// several rounds' ratios); target is "<= 1.50" or ">= 0.80", "-" for a figure
// shown for scale; met is "yes", "MISSED", "info", "skipped" or "FAILED"
// (the figure could not be measured). The baseline is
// measured in the same run: the wire or a plain program doing the same job.
//
//   BenchReport report;
//   report.AtMost("catalogue parse / decode + split", Micro(parse), Micro(split), 3.0);
//   return report.Finish();   // 0 when every figure met its target, else 3
//
// Header only, so that any benchmark can use it whatever it links.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

// A measured amount and the unit it is shown in.
struct BenchQuantity {
    double value = 0;
    std::string unit;
};

inline BenchQuantity Micro(double microseconds) { return {microseconds, "us"}; }
inline BenchQuantity Milli(double milliseconds) { return {milliseconds, "ms"}; }
inline BenchQuantity Seconds(double seconds) { return {seconds, "s"}; }
inline BenchQuantity MiB(double bytes) { return {bytes / (1024.0 * 1024.0), "MiB"}; }
inline BenchQuantity MiBPerSecond(double bytesPerSecond) { return {bytesPerSecond / (1024.0 * 1024.0), "MiB/s"}; }
inline BenchQuantity Plain(double value, std::string unit = {}) { return {value, std::move(unit)}; }

// Exit statuses: a figure missed its target, or the benchmark could not run.
constexpr int kBenchMissed = 3;
constexpr int kBenchBroken = 2;

class BenchReport {
public:
    // Lower is better: met when ours / baseline <= target. ratio, when
    // given, is the one measured (such as the median of the ratios of
    // several rounds) and is shown and judged instead of ours / baseline.
    bool AtMost(const std::string& figure, const BenchQuantity& ours, const BenchQuantity& baseline, double target,
                double ratio = -1)
    {
        return Add(figure, ours, baseline, target, false, ratio);
    }
    // Higher is better: met when ours / baseline >= target.
    bool AtLeast(const std::string& figure, const BenchQuantity& ours, const BenchQuantity& baseline, double target,
                 double ratio = -1)
    {
        return Add(figure, ours, baseline, target, true, ratio);
    }
    // A figure shown for scale, with no target.
    void Info(const std::string& figure, const BenchQuantity& ours, const BenchQuantity& baseline, double ratio = -1)
    {
        if (ratio < 0)
            ratio = baseline.value != 0 ? ours.value / baseline.value : 0;
        Line(figure, Text(ours), Text(baseline), RatioText(ratio), "-", "info");
    }
    // A figure this machine cannot measure (no root, a tool missing): shown,
    // not counted as a miss.
    void Skipped(const std::string& figure, const std::string& reason)
    {
        Line(figure, "-", "-", "-", "-", "skipped: " + Clean(reason));
    }
    // A figure that should have been measured and could not: a miss.
    void Failed(const std::string& figure, const std::string& reason)
    {
        ++mMissed;
        Line(figure, "-", "-", "-", "-", "FAILED: " + Clean(reason));
    }

    int Missed() const { return mMissed; }

    // The exit status for main: 0 when every figure met its target.
    int Finish() const
    {
        if (mMissed > 0)
            std::printf("%d figure%s MISSED %s target\n", mMissed, mMissed == 1 ? "" : "s",
                        mMissed == 1 ? "its" : "their");
        std::fflush(stdout);
        return mMissed > 0 ? kBenchMissed : 0;
    }

private:
    bool Add(const std::string& figure, const BenchQuantity& ours, const BenchQuantity& baseline, double target,
             bool higherIsBetter, double ratio)
    {
        if (ratio < 0)
            ratio = baseline.value != 0 ? ours.value / baseline.value : 0;
        const bool met = baseline.value > 0 && ours.value >= 0 && (higherIsBetter ? ratio >= target : ratio <= target);
        if (!met)
            ++mMissed;
        char target_text[32];
        std::snprintf(target_text, sizeof target_text, "%s %.2f", higherIsBetter ? ">=" : "<=", target);
        Line(figure, Text(ours), Text(baseline), RatioText(ratio), target_text, met ? "yes" : "MISSED");
        return met;
    }

    static std::string RatioText(double ratio)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", ratio);
        return text;
    }

    static std::string Text(const BenchQuantity& q)
    {
        char text[64];
        const double magnitude = q.value < 0 ? -q.value : q.value;
        std::snprintf(text, sizeof text, magnitude >= 100 ? "%.0f" : magnitude >= 10 ? "%.1f" : "%.2f", q.value);
        return q.unit.empty() ? std::string(text) : std::string(text) + " " + q.unit;
    }

    // Tabs and line ends would break the line format.
    static std::string Clean(std::string text)
    {
        std::replace_if(
            text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
        return text;
    }

    static void Line(const std::string& figure, const std::string& ours, const std::string& baseline,
                     const std::string& ratio, const std::string& target, const std::string& met)
    {
        std::printf("BENCH\t%s\t%s\t%s\t%s\t%s\t%s\n", Clean(figure).c_str(), ours.c_str(), baseline.c_str(),
                    ratio.c_str(), target.c_str(), met.c_str());
        std::fflush(stdout);
    }

    int mMissed = 0;
};

// The median of repeated timings, in microseconds: a short, noisy machine
// still gives a steady figure.
template <typename Run>
double MedianMicroseconds(int repetitions, Run run)
{
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The median of a set of figures (rounds of a whole measurement).
inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
