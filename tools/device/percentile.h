// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The nearest-rank percentile, what a latency report means by "p99": the
// smallest sample that at least `fraction` of all samples are no greater
// than (the ceil(fraction * n)-th smallest, 1-based). Always one of the
// samples, never an interpolation; 0 for no samples. `fraction` 0 gives the
// smallest, 0.5 the lower median, 1 the largest.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

inline double percentile(std::vector<double> samples, double fraction)
{
    if (samples.empty())
        return 0;
    // 0.07 * 100 is 7.000000000000001 in doubles; the tolerance keeps that at
    // rank 7. It is far below one rank, and far above such rounding, for any
    // number of samples a run takes.
    const double rank = std::ceil(fraction * double(samples.size()) - 1e-9);
    const std::size_t index = std::size_t(std::clamp(rank, 1.0, double(samples.size()))) - 1;
    const auto nth = samples.begin() + std::ptrdiff_t(index);
    std::nth_element(samples.begin(), nth, samples.end());
    return *nth;
}
