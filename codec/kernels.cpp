// Each kernel is written once, on four-lane vectors of doubles, and compiled twice: as plain
// x86-64 code on pairs of SSE2 halves and as AVX2 code on whole vectors. The bodies are forced
// inline into both wrappers so that each copy is compiled for its own instruction set.
#include "codec/kernels.h"

#include "codec/codec_tables.h"

namespace jov::codec {
namespace {

#define JOV_INLINE [[gnu::always_inline]] inline

using Vec2 = double __attribute__((vector_size(16)));
using Vec4 = double __attribute__((vector_size(32)));

// Four lanes as two SSE2 halves. Without AVX the compiler keeps a 32-byte vector in memory,
// which puts a store and a load into every accumulation; two halves stay in registers.
struct Halves {
    Vec2 low, high;
};
JOV_INLINE Halves operator+(Halves a, Halves b) {
    return {a.low + b.low, a.high + b.high};
}
JOV_INLINE Halves operator*(Halves a, Halves b) {
    return {a.low * b.low, a.high * b.high};
}
JOV_INLINE Halves operator*(double s, Halves a) {
    return {s * a.low, s * a.high};
}
JOV_INLINE Halves operator*(Halves a, double s) {
    return {a.low * s, a.high * s};
}
JOV_INLINE Halves operator-(double s, Halves a) {
    return {s - a.low, s - a.high};
}
JOV_INLINE Halves& operator+=(Halves& a, Halves b) {
    return a = a + b;
}
JOV_INLINE double lane(const Halves& v, int i) {
    return i < 2 ? v.low[i] : v.high[i - 2];
}
JOV_INLINE double lane(const Vec4& v, int i) {
    return v[i];
}

// Four consecutive doubles at any address, copied rather than cast through a vector type of
// lowered alignment, which clang does not honour everywhere (it emits aligned moves). The
// helpers pass vectors by value; they are file-local and always inlined, so the AVX calling
// convention never meets a call (the file is built with -Wno-psabi).
template <class V>
JOV_INLINE V load(const double* p) {
    V v;
    static_assert(sizeof v == 4 * sizeof(double));
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}
template <class V>
JOV_INLINE void store(double* p, const V& v) {
    __builtin_memcpy(p, &v, sizeof v);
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

// The rest of a dot product whose first i products (i a multiple of four) are in `sums`.
template <class V>
JOV_INLINE double finishDotProduct(V sums, int i, const double* a, const double* b, int count) {
    for (; i + 4 <= count; i += 4) sums += load<V>(a + i) * load<V>(b + i);
    double s0 = lane(sums, 0);
    for (; i < count; ++i) s0 += a[i] * b[i];
    return (s0 + lane(sums, 1)) + (lane(sums, 2) + lane(sums, 3));
}

template <class V>
JOV_INLINE double dotProductBody(const double* a, const double* b, int count) {
    return finishDotProduct(V{}, 0, a, b, count);
}

// Four dot products side by side share their loads and hide each other's addition latency;
// each still adds its own products in the order of dotProductBody.
template <class V>
JOV_INLINE void correlationsBody(const double* a, const double* b, int count, int lags,
                                 double* out) {
    int l = 0;
    for (; l + 4 <= lags; l += 4) {
        const double* c = b - l;
        V s0{}, s1{}, s2{}, s3{};
        int i = 0;
        for (; i + 4 <= count; i += 4) {
            const V ai = load<V>(a + i);
            s0 += ai * load<V>(c + i);
            s1 += ai * load<V>(c - 1 + i);
            s2 += ai * load<V>(c - 2 + i);
            s3 += ai * load<V>(c - 3 + i);
        }
        out[l] = finishDotProduct(s0, i, a, c, count);
        out[l + 1] = finishDotProduct(s1, i, a, c - 1, count);
        out[l + 2] = finishDotProduct(s2, i, a, c - 2, count);
        out[l + 3] = finishDotProduct(s3, i, a, c - 3, count);
    }
    for (; l < lags; ++l) out[l] = dotProductBody<V>(a, b - l, count);
}

template <class V>
JOV_INLINE void shiftedCorrelationsBody(const double* x, const double* y, int count, int lags,
                                        double* out) {
    int k = 0;
    for (; k + 4 <= lags; k += 4) {
        // The products all four lags have, four at a time; each lag then finishes its own.
        const int common = (count - k - 3) / 4 * 4;
        V s0{}, s1{}, s2{}, s3{};
        int i = 0;
        for (; i < common; i += 4) {
            const V yi = load<V>(y + i);
            s0 += load<V>(x + k + i) * yi;
            s1 += load<V>(x + k + 1 + i) * yi;
            s2 += load<V>(x + k + 2 + i) * yi;
            s3 += load<V>(x + k + 3 + i) * yi;
        }
        out[k] = finishDotProduct(s0, i, x + k, y, count - k);
        out[k + 1] = finishDotProduct(s1, i, x + k + 1, y, count - k - 1);
        out[k + 2] = finishDotProduct(s2, i, x + k + 2, y, count - k - 2);
        out[k + 3] = finishDotProduct(s3, i, x + k + 3, y, count - k - 3);
    }
    for (; k < lags; ++k) out[k] = dotProductBody<V>(x + k, y, count - k);
}

template <class V>
JOV_INLINE void filterResidualBody(const double* a, const double* in, double* out, int count) {
    int n = 0;
    for (; n + 4 <= count; n += 4) {
        V s = load<V>(in + n);
        for (int i = 1; i <= kLpOrder; ++i) s += a[i] * load<V>(in + n - i);
        store(out + n, s);
    }
    for (; n < count; ++n) {
        double s = in[n];
        for (int i = 1; i <= kLpOrder; ++i) s += a[i] * in[n - i];
        out[n] = s;
    }
}

template <class V>
JOV_INLINE void convolveBody(const double* x, const double* h, double* y) {
    // h with zeros before it: the products x[k] h[n - k] for k > n add exact zeros at the end
    // of each sum.
    std::array<double, 2 * kSubframeSize> padded{};
    const double* hp = padded.data() + kSubframeSize;
    for (int n = 0; n < kSubframeSize; ++n) padded[kSubframeSize + n] = h[n];
    for (int n = 0; n < kSubframeSize; n += 4) {
        V s{};
        for (int k = 0; k < n + 4; ++k) s += x[k] * load<V>(hp + n - k);
        store(y + n, s);
    }
}

template <class V>
JOV_INLINE void interpolateBody(double* v, int delay, const double* past, const double* future) {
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
        V sum{};
        for (int i = 0; i < 10; ++i)
            sum += load<V>(x - i) * past[i] + load<V>(x + 1 + i) * future[i];
        store(v + n, sum);
    }
}

template <class V>
JOV_INLINE void lsfFirstStageErrorsBody(const double* target, double* errors) {
    for (int e = 0; e < kLsfFirstStageSize; e += 4) {
        V error{};
        for (int j = 0; j < kLpOrder; ++j) {
            const V difference = target[j] - load<V>(kFirstStage.at[j].data() + e);
            error += difference * difference;
        }
        store(errors + e, error);
    }
}

template <class V>
JOV_INLINE void impulseCorrelationsBody(const double* h, ImpulseCorrelations& out) {
    std::array<double, 2 * kSubframeSize + 4> padded{};
    for (int n = 0; n < kSubframeSize; ++n) padded[n] = h[n];
    // Row m extends row m - 1 by one product (row 0 is 0 + h[0] h[d], that is h[0] h[d]); each
    // row is computed up to the next multiple of four past its last needed lag, which the row
    // before always covers.
    for (int d = 0; d < kSubframeSize; d += 4)
        store(out.at[0].data() + d, h[0] * load<V>(&padded[d]));
    for (int m = 1; m < kSubframeSize; ++m) {
        const double* previous = out.at[m - 1].data();
        double* row = out.at[m].data();
        for (int d = 0; d < kSubframeSize - m; d += 4)
            store(row + d, load<V>(previous + d) + h[m] * load<V>(&padded[m + d]));
    }
}

const Kernels kPortable = {
    "x86-64",
    [](const double* a, const double* b, int count) { return dotProductBody<Halves>(a, b, count); },
    [](const double* a, const double* b, int count, int lags, double* out) {
        correlationsBody<Halves>(a, b, count, lags, out);
    },
    [](const double* x, const double* y, int count, int lags, double* out) {
        shiftedCorrelationsBody<Halves>(x, y, count, lags, out);
    },
    [](const double* a, const double* in, double* out, int count) {
        filterResidualBody<Halves>(a, in, out, count);
    },
    [](const double* x, const double* h, double* y) { convolveBody<Halves>(x, h, y); },
    [](double* v, int delay, const double* past, const double* future) {
        interpolateBody<Halves>(v, delay, past, future);
    },
    [](const double* target, double* errors) { lsfFirstStageErrorsBody<Halves>(target, errors); },
    [](const double* h, ImpulseCorrelations& out) { impulseCorrelationsBody<Halves>(h, out); },
};

#define JOV_AVX2 [[gnu::target("avx2")]]

JOV_AVX2 double dotProductAvx2(const double* a, const double* b, int count) {
    return dotProductBody<Vec4>(a, b, count);
}
JOV_AVX2 void correlationsAvx2(const double* a, const double* b, int count, int lags, double* out) {
    correlationsBody<Vec4>(a, b, count, lags, out);
}
JOV_AVX2 void shiftedCorrelationsAvx2(const double* x, const double* y, int count, int lags,
                                      double* out) {
    shiftedCorrelationsBody<Vec4>(x, y, count, lags, out);
}
JOV_AVX2 void filterResidualAvx2(const double* a, const double* in, double* out, int count) {
    filterResidualBody<Vec4>(a, in, out, count);
}
JOV_AVX2 void convolveAvx2(const double* x, const double* h, double* y) {
    convolveBody<Vec4>(x, h, y);
}
JOV_AVX2 void interpolateAvx2(double* v, int delay, const double* past, const double* future) {
    interpolateBody<Vec4>(v, delay, past, future);
}
JOV_AVX2 void lsfFirstStageErrorsAvx2(const double* target, double* errors) {
    lsfFirstStageErrorsBody<Vec4>(target, errors);
}
JOV_AVX2 void impulseCorrelationsAvx2(const double* h, ImpulseCorrelations& out) {
    impulseCorrelationsBody<Vec4>(h, out);
}

#undef JOV_AVX2
#undef JOV_INLINE

const Kernels kAvx2 = {
    "avx2",
    dotProductAvx2,
    correlationsAvx2,
    shiftedCorrelationsAvx2,
    filterResidualAvx2,
    convolveAvx2,
    interpolateAvx2,
    lsfFirstStageErrorsAvx2,
    impulseCorrelationsAvx2,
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
