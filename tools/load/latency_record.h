// Latencies collected during a load run, and their percentiles.
#pragma once

#include <cstddef>
#include <vector>

namespace jov::load {

class LatencyRecord {
  public:
    void add(double milliseconds) { samples_.push_back(milliseconds); }
    size_t count() const { return samples_.size(); }
    // The value below which `fraction` (0 to 1) of the samples lie; 0 without samples.
    double percentile(double fraction) const;
    double max() const;

  private:
    mutable std::vector<double> samples_;
    mutable bool sorted_ = false;
};

}  // namespace jov::load
