// Linear prediction analysis and the LP <-> LSP conversions.
#include "codec/lp_analysis.h"

#include "codec/codec_tables.h"

namespace jov::codec {
namespace {

using HalfPolynomial = std::array<double, 6>;

// Value at x = cos(w) of the order-5 half polynomial f, as a sum of Chebyshev polynomials
// whose last coefficient is halved.
inline double chebyshev(double x, const HalfPolynomial& f) {
    // A Clenshaw-style recurrence. b2 starts at 1 because the leading coefficient f[0] is 1, and
    // the final step uses x and the halved f[5] in place of another 2x step.
    const double twoX = 2 * x;
    double b2 = 1;
    double b1 = twoX + f[1];
    for (int i = 2; i <= 4; ++i) {
        const double b0 = twoX * b1 - b2 + f[i];
        b2 = b1;
        b1 = b0;
    }
    return x * b1 - b2 + 0.5 * f[5];
}

// The product of (1 - 2 q z^-1 + z^-2) over the five LSPs q[first], q[first + 2], ...,
// coefficients 0..5 (the rest follow by symmetry).
HalfPolynomial lspPolynomial(const LspVector& q, int first) {
    // The polynomial is built one factor at a time, updating coefficients from the top down. f[0]
    // stays 1, so f[1] just gains b. The new middle coefficient uses f[i - 2] twice because the
    // polynomial is symmetric.
    HalfPolynomial f{};
    f[0] = 1;
    f[1] = -2 * q[first];
    for (int i = 2; i <= 5; ++i) {
        const double b = -2 * q[first + 2 * (i - 1)];
        f[i] = b * f[i - 1] + 2 * f[i - 2];
        for (int j = i - 1; j >= 2; --j) f[j] += b * f[j - 1] + f[j - 2];
        f[1] += b;
    }
    return f;
}

}  // namespace

std::array<double, kLpOrder + 1> windowedAutocorrelation(
    std::span<const double, kAnalysisWindow> speech, const Kernels& k) {
    std::array<double, kAnalysisWindow> windowed;
    for (int n = 0; n < kAnalysisWindow; ++n) windowed[n] = speech[n] * tables::kHamwindow[n];
    std::array<double, kLpOrder + 1> r{};
    // A correlation of the windowed block with itself at lags 0..10 gives the autocorrelation
    // r[0..10].
    k.shiftedCorrelations(windowed.data(), windowed.data(), kAnalysisWindow, kLpOrder + 1,
                          r.data());
    // Raising r[0] to 1 keeps levinsonDurbin's first division defined for silent input.
    if (r[0] < 1.0) r[0] = 1.0;
    for (int lag = 0; lag <= kLpOrder; ++lag) r[lag] *= tables::kLagWindow[lag];
    return r;
}

LpCoefficients levinsonDurbin(const std::array<double, kLpOrder + 1>& r) {
    LpCoefficients a{};
    a[0] = 1;
    // After the first step the error is r[0] (1 - k^2), since r[1] k = -k^2 r[0].
    double k = -r[1] / r[0];
    a[1] = k;
    double error = r[0] + r[1] * k;
    for (int i = 2; i <= kLpOrder; ++i) {
        double s = 0;
        for (int j = 0; j < i; ++j) s += r[i - j] * a[j];
        k = -s / error;
        // Coefficients j and i - j are updated as a pair from both old values. For even i the
        // middle index meets itself and gets the same value twice.
        for (int j = 1; j <= i / 2; ++j) {
            const int l = i - j;
            const double aj = a[j];
            const double al = a[l];
            a[j] = aj + k * al;
            a[l] = al + k * aj;
        }
        a[i] = k;
        error += k * s;
        // The floor keeps the next reflection coefficient finite when the error collapses.
        if (error <= 0) error = 0.001;
    }
    return a;
}

bool lpToLsp(const LpCoefficients& a, LspVector& lsp) {
    HalfPolynomial sum{}, difference{};
    sum[0] = difference[0] = 1;
    for (int i = 1; i <= 5; ++i) {
        // The recurrences divide the root at z = -1 out of the sum polynomial and the root at z =
        // +1 out of the difference polynomial, leaving two order-5 halves.
        sum[i] = a[i] + a[kLpOrder + 1 - i] - sum[i - 1];
        difference[i] = a[i] - a[kLpOrder + 1 - i] + difference[i - 1];
    }
    const HalfPolynomial* polynomials[2] = {&sum, &difference};

    constexpr int kGridIntervals = 50;
    LspVector found{};
    int roots = 0;
    int current = 0;
    int j = 0;
    // The roots of the two halves interleave, so the search moves down the 51-point grid and
    // switches polynomial after each root.
    double xLow = tables::kGrid[0];
    double yLow = chebyshev(xLow, sum);
    while (roots < kLpOrder && j < kGridIntervals) {
        ++j;
        double xHigh = xLow;
        double yHigh = yLow;
        xLow = tables::kGrid[j];
        yLow = chebyshev(xLow, *polynomials[current]);
        if (yLow * yHigh > 0) continue;
        // A sign change: search this interval again next time, with the other polynomial.
        --j;
        // Two halvings narrow the sign change. A linear interpolation over what remains then gives
        // the root, or xLow when both ends are equal.
        for (int step = 0; step < 2; ++step) {
            const double xMid = 0.5 * (xLow + xHigh);
            const double yMid = chebyshev(xMid, *polynomials[current]);
            if (yLow * yMid <= 0) {
                xHigh = xMid;
                yHigh = yMid;
            } else {
                xLow = xMid;
                yLow = yMid;
            }
        }
        const double slope = yHigh - yLow;
        const double root = slope == 0 ? xLow : xLow - yLow * (xHigh - xLow) / slope;
        found[roots++] = root;
        current ^= 1;
        xLow = root;
        yLow = chebyshev(xLow, *polynomials[current]);
    }
    // Fewer than ten roots within the 50 intervals returns false and leaves `lsp` unchanged.
    if (roots < kLpOrder) return false;
    lsp = found;
    return true;
}

LpCoefficients lspToLp(const LspVector& lsp) {
    HalfPolynomial f1 = lspPolynomial(lsp, 0);
    HalfPolynomial f2 = lspPolynomial(lsp, 1);
    // Going from the top down multiplies f1 by (1 + z^-1) and f2 by (1 - z^-1) while each f[i - 1]
    // still holds its old value.
    for (int i = 5; i >= 1; --i) {
        f1[i] += f1[i - 1];
        f2[i] -= f2[i - 1];
    }
    LpCoefficients a{};
    a[0] = 1;
    for (int i = 1; i <= 5; ++i) {
        // The halves give the symmetric and antisymmetric parts, so a[i] and a[11 - i] come from
        // one sum and one difference.
        a[i] = 0.5 * (f1[i] + f2[i]);
        a[kLpOrder + 1 - i] = 0.5 * (f1[i] - f2[i]);
    }
    return a;
}

}  // namespace jov::codec
