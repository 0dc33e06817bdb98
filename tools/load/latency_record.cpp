// Percentiles of latencies.
#include "tools/load/latency_record.h"

#include <algorithm>
#include <cmath>

namespace jov::load {

// Nearest rank: the samples are sorted in place, then the ceil(fraction × n)-th smallest is taken,
// clamped to 1..n; with n = 10, 0.5 gives the 5th, 0.99 gives the 10th and 0 gives the smallest.
double LatencyRecord::percentile(double fraction) const {
    if (samples_.empty()) return 0;
    std::sort(samples_.begin(), samples_.end());
    const double rank = std::ceil(fraction * static_cast<double>(samples_.size()));
    const size_t index =
        static_cast<size_t>(std::clamp(rank, 1.0, static_cast<double>(samples_.size()))) - 1;
    return samples_[index];
}

double LatencyRecord::max() const {
    return samples_.empty() ? 0 : *std::max_element(samples_.begin(), samples_.end());
}

}  // namespace jov::load
