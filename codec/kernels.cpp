// Each kernel is written once, on four-lane vectors of doubles, and compiled twice: as plain
// x86-64 code (the compiler splits each vector into two SSE2 halves) and for AVX2. The bodies are
// forced inline into both wrappers so that each copy is compiled for its own instruction set.
#include "codec/kernels.h"

#include "codec/codec_tables.h"

namespace jov::codec {
namespace {

using Vec4 = double __attribute__((vector_size(32)));
using UnalignedVec4 = double __attribute__((vector_size(32), aligned(8), may_alias));

// Four consecutive doubles as one vector, at any address.
[[gnu::always_inline]] inline const UnalignedVec4& at(const double* p) {
    return *reinterpret_cast<const UnalignedVec4*>(p);
}
[[gnu::always_inline]] inline UnalignedVec4& at(double* p) {
    return *reinterpret_cast<UnalignedVec4*>(p);
}

// The first-stage LSF codebook by coefficient, so that four entries fill the four lanes.
struct FirstStageByCoefficient {
    std::array<std::array<double, kLsfFirstStageSize>, kLpOrder> at{};
    constexpr FirstStageByCoefficient() {
        for (int e = 0; e < kLsfFirstStageSize; ++e) {
            for (int j = 0; j < kLpOrder; ++j) at[j][e] = tables::kLspcb1[e][j];
        }
    }
};
constexpr FirstStageByCoefficient kFirstStage;

[[gnu::always_inline]] inline double dotProductBody(const double* a, const double* b, int count) {
    Vec4 sums = {0, 0, 0, 0};
    int i = 0;
    for (; i + 4 <= count; i += 4) sums += at(a + i) * at(b + i);
    double s0 = sums[0];
    for (; i < count; ++i) s0 += a[i] * b[i];
    return (s0 + sums[1]) + (sums[2] + sums[3]);
}

[[gnu::always_inline]] inline void filterResidualBody(const double* a, const double* in,
                                                      double* out, int count) {
    int n = 0;
    for (; n + 4 <= count; n += 4) {
        Vec4 s = at(in + n);
        for (int i = 1; i <= kLpOrder; ++i) s += a[i] * at(in + n - i);
        at(out + n) = s;
    }
    for (; n < count; ++n) {
        double s = in[n];
        for (int i = 1; i <= kLpOrder; ++i) s += a[i] * in[n - i];
        out[n] = s;
    }
}

[[gnu::always_inline]] inline void convolveBody(const double* x, const double* h, double* y) {
    // h with zeros before it: the products x[k] h[n - k] for k > n add exact zeros at the end
    // of each sum.
    std::array<double, 2 * kSubframeSize> padded{};
    const double* hp = padded.data() + kSubframeSize;
    for (int n = 0; n < kSubframeSize; ++n) padded[kSubframeSize + n] = h[n];
    for (int n = 0; n < kSubframeSize; n += 4) {
        Vec4 s = {0, 0, 0, 0};
        for (int k = 0; k < n + 4; ++k) s += x[k] * at(hp + n - k);
        at(y + n) = s;
    }
}

[[gnu::always_inline]] inline void interpolateBody(double* v, int delay, const double* past,
                                                   const double* future) {
    if (delay < 14) {
        // Four outputs at a time would read outputs not yet written.
        for (int n = 0; n < kSubframeSize; ++n) {
            const double* x = v + n - delay;
            double sum = 0;
            for (int i = 0; i < 10; ++i) sum += x[-i] * past[i] + x[1 + i] * future[i];
            v[n] = sum;
        }
        return;
    }
    for (int n = 0; n < kSubframeSize; n += 4) {
        const double* x = v + n - delay;
        Vec4 sum = {0, 0, 0, 0};
        for (int i = 0; i < 10; ++i) sum += at(x - i) * past[i] + at(x + 1 + i) * future[i];
        at(v + n) = sum;
    }
}

[[gnu::always_inline]] inline void lsfFirstStageErrorsBody(const double* target, double* errors) {
    for (int e = 0; e < kLsfFirstStageSize; e += 4) {
        Vec4 error = {0, 0, 0, 0};
        for (int j = 0; j < kLpOrder; ++j) {
            const Vec4 difference = target[j] - at(kFirstStage.at[j].data() + e);
            error += difference * difference;
        }
        at(errors + e) = error;
    }
}

[[gnu::always_inline]] inline void impulseCorrelationsBody(const double* h,
                                                           ImpulseCorrelations& out) {
    std::array<double, 2 * kSubframeSize + 4> padded{};
    for (int n = 0; n < kSubframeSize; ++n) padded[n] = h[n];
    // Row m extends row m - 1 by one product (row 0 is 0 + h[0] h[d], that is h[0] h[d]); each
    // row is computed up to the next multiple of four past its last needed lag, which the row
    // before always covers.
    for (int d = 0; d < kSubframeSize; d += 4) at(out.at[0].data() + d) = h[0] * at(&padded[d]);
    for (int m = 1; m < kSubframeSize; ++m) {
        const double* previous = out.at[m - 1].data();
        double* row = out.at[m].data();
        for (int d = 0; d < kSubframeSize - m; d += 4)
            at(row + d) = at(previous + d) + h[m] * at(&padded[m + d]);
    }
}

const Kernels kPortable = {
    "x86-64",
    [](const double* a, const double* b, int count) { return dotProductBody(a, b, count); },
    [](const double* a, const double* in, double* out, int count) {
        filterResidualBody(a, in, out, count);
    },
    [](const double* x, const double* h, double* y) { convolveBody(x, h, y); },
    [](double* v, int delay, const double* past, const double* future) {
        interpolateBody(v, delay, past, future);
    },
    [](const double* target, double* errors) { lsfFirstStageErrorsBody(target, errors); },
    [](const double* h, ImpulseCorrelations& out) { impulseCorrelationsBody(h, out); },
};

#define JOV_AVX2 [[gnu::target("avx2")]]

JOV_AVX2 double dotProductAvx2(const double* a, const double* b, int count) {
    return dotProductBody(a, b, count);
}
JOV_AVX2 void filterResidualAvx2(const double* a, const double* in, double* out, int count) {
    filterResidualBody(a, in, out, count);
}
JOV_AVX2 void convolveAvx2(const double* x, const double* h, double* y) {
    convolveBody(x, h, y);
}
JOV_AVX2 void interpolateAvx2(double* v, int delay, const double* past, const double* future) {
    interpolateBody(v, delay, past, future);
}
JOV_AVX2 void lsfFirstStageErrorsAvx2(const double* target, double* errors) {
    lsfFirstStageErrorsBody(target, errors);
}
JOV_AVX2 void impulseCorrelationsAvx2(const double* h, ImpulseCorrelations& out) {
    impulseCorrelationsBody(h, out);
}

#undef JOV_AVX2

const Kernels kAvx2 = {
    "avx2",          dotProductAvx2,          filterResidualAvx2,      convolveAvx2,
    interpolateAvx2, lsfFirstStageErrorsAvx2, impulseCorrelationsAvx2,
};

}  // namespace

const Kernels& portableKernels() {
    return kPortable;
}

const Kernels* avx2Kernels() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? &kAvx2 : nullptr;
}

const Kernels& kernels() {
    static const Kernels* const chosen = avx2Kernels() ? avx2Kernels() : &portableKernels();
    return *chosen;
}

}  // namespace jov::codec
