// The median of a benchmark's timings (the upper one of an even count): what the alternated
// benchmarks report, as these machines are noisy.
#pragma once

#include <algorithm>
#include <vector>

namespace zelvane::banc {

inline double Mediane(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace zelvane::banc
