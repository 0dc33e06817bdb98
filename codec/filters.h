// The small filters every stage uses: the second-order high-pass filters at the codec's input
// and output, and the LP analysis (residual) and synthesis filters over sample buffers.
#pragma once

#include <span>

#include "codec/codec_types.h"
#include "codec/kernels.h"

namespace jov::codec {

// y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] + a1 y[n-1] + a2 y[n-2], filtered in place.
class HighPassFilter {
  public:
    struct Coefficients {
        double b0, b1, b2, a1, a2;
    };
    explicit HighPassFilter(const Coefficients& coefficients) : c_(coefficients) {}

    void reset() { x1_ = x2_ = y1_ = y2_ = 0; }
    void process(std::span<double> samples) {
        for (double& sample : samples) {
            const double x = sample;
            const double y = c_.b0 * x + c_.b1 * x1_ + c_.b2 * x2_ + c_.a1 * y1_ + c_.a2 * y2_;
            x2_ = x1_;
            x1_ = x;
            y2_ = y1_;
            y1_ = y;
            sample = y;
        }
    }

  private:
    Coefficients c_;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// out[n] = in[n] + sum a[i] in[n-i]: `in` must have kLpOrder valid samples before in[0] and
// must not overlap `out`.
inline void filterResidual(const LpCoefficients& a, const double* in, double* out, int count,
                           const Kernels& k = kernels()) {
    k.filterResidual(a.data(), in, out, count);
}

// out[n] = in[n] - sum a[i] out[n-i]: `out` must have kLpOrder past outputs before out[0].
// `in` and `out` may be the same buffer.
inline void filterSynthesis(const LpCoefficients& a, const double* in, double* out, int count) {
    for (int n = 0; n < count; ++n) {
        double s = in[n];
        for (int i = 1; i <= kLpOrder; ++i) s -= a[i] * out[n - i];
        out[n] = s;
    }
}

// The coefficients of A(z / gamma): a[i] gamma^i.
inline LpCoefficients bandwidthExpand(const LpCoefficients& a, double gamma) {
    LpCoefficients out{};
    double factor = 1;
    for (int i = 0; i <= kLpOrder; ++i) {
        out[i] = a[i] * factor;
        factor *= gamma;
    }
    return out;
}

}  // namespace jov::codec
