// The small filters every stage uses: the second-order high-pass filters at the codec's input
// and output, and the LP analysis (residual) and synthesis filters over sample buffers.
#pragma once

#include <span>

#include "codec/codec_types.h"
#include "codec/kernels.h"

namespace jov::codec {

// y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] + a2 y[n-2] + a1 y[n-1], filtered in place. The newest
// output comes last so that one multiply and one add separate consecutive outputs.
class HighPassFilter {
  public:
    struct Coefficients {
        double b0, b1, b2, a1, a2;
    };
    explicit HighPassFilter(const Coefficients& coefficients) : c_(coefficients) {}

    void reset() { x1_ = x2_ = y1_ = y2_ = 0; }
    void process(std::span<double> samples) {
        // The memory in locals: written through `samples`, members would go back to memory and
        // be read again for every sample.
        double x1 = x1_, x2 = x2_, y1 = y1_, y2 = y2_;
        for (double& sample : samples) {
            const double x = sample;
            const double y = (c_.b0 * x + c_.b1 * x1 + c_.b2 * x2 + c_.a2 * y2) + c_.a1 * y1;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            sample = y;
        }
        x1_ = x1;
        x2_ = x2;
        y1_ = y1;
        y2_ = y2;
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
// `in` and `out` may be the same buffer. The eight oldest terms are summed as a tree and the two
// newest subtracted last, so that only one multiply and one subtraction lie between an output
// and the next: the filter would otherwise wait ten additions per sample. The past outputs ride
// in registers (y1 is out[n-1]) instead of being read back from `out`.
inline void filterSynthesis(const LpCoefficients& a, const double* in, double* out, int count) {
    double y1 = out[-1], y2 = out[-2], y3 = out[-3], y4 = out[-4], y5 = out[-5];
    double y6 = out[-6], y7 = out[-7], y8 = out[-8], y9 = out[-9], y10 = out[-10];
    for (int n = 0; n < count; ++n) {
        const double older = ((a[10] * y10 + a[9] * y9) + (a[8] * y8 + a[7] * y7)) +
                             ((a[6] * y6 + a[5] * y5) + (a[4] * y4 + a[3] * y3));
        const double y = ((in[n] - older) - a[2] * y2) - a[1] * y1;
        out[n] = y;
        y10 = y9;
        y9 = y8;
        y8 = y7;
        y7 = y6;
        y6 = y5;
        y5 = y4;
        y4 = y3;
        y3 = y2;
        y2 = y1;
        y1 = y;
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
