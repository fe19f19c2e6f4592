#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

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
