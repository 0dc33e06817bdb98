// The codec's hot loops behind one table of functions, in a version for any x86-64 processor and
// one for processors with AVX2, chosen once. Both versions give the same bits: every output sums
// the same products in the same order, one vector lane per partial sum, and no multiply is fused
// with an add.
#pragma once

#include <array>

#include "codec/codec_types.h"

namespace jov::codec {

// Correlations of the 40-sample impulse response h (zero beyond its end) for the fixed-codebook
// search: at[m][d] = sum of h[k] h[k + d] over k <= m, for d <= 39 - m. The correlation of
// pulse positions i <= j is at[39 - j][j - i].
struct ImpulseCorrelations {
    std::array<std::array<double, kSubframeSize>, kSubframeSize> at;
};

constexpr int kLsfFirstStageSize = 128;

struct Kernels {
    const char* name;
    // sum a[i] b[i] for i < count, in four partial sums s_k over i = k mod 4 that end as
    // (s0 + s1) + (s2 + s3), the odd tail added to s0.
    double (*dotProduct)(const double* a, const double* b, int count);
    // out[l] = dotProduct(a, b - l, count) for l < lags, four lags at a time.
    void (*correlations)(const double* a, const double* b, int count, int lags, double* out);
    // out[k] = dotProduct(x + k, y, count - k) for k < lags, four lags at a time.
    void (*shiftedCorrelations)(const double* x, const double* y, int count, int lags, double* out);
    // out[n] = in[n] + sum a[i] in[n - i] for i = 1..10, n < count; in[-10..-1] must be valid and
    // out must not overlap in.
    void (*filterResidual)(const double* a, const double* in, double* out, int count);
    // y[n] = sum x[k] h[n - k] over k <= n, for n < 40.
    void (*convolve)(const double* x, const double* h, double* y);
    // In place, in increasing n: v[n] = sum over i < 10 of v[n - delay - i] past[i] +
    // v[n - delay + 1 + i] future[i], for n < 40 (four at a time from a delay of 14, the
    // codec's delays being 20 or more).
    void (*interpolate)(double* v, int delay, const double* past, const double* future);
    // errors[e] = sum over j of (target[j] - codebook entry e [j])^2, for the 128 entries of the
    // LSF quantizer's first stage.
    void (*lsfFirstStageErrors)(const double* target, double* errors);
    // The correlations of the impulse response h (40 values).
    void (*impulseCorrelations)(const double* h, ImpulseCorrelations& out);
};

// The version for this processor.
const Kernels& kernels();
// The version every x86-64 processor runs.
const Kernels& portableKernels();
// The AVX2 version, or nullptr when this processor cannot run it.
const Kernels* avx2Kernels();

}  // namespace jov::codec
