// Linear prediction and the LP <-> LSP conversions.
#include "codec/lp_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "codec/codec_tables.h"
#include "codec/filters.h"

namespace jov::codec {
namespace {

// 240 samples of two damped resonances, a stand-in for a vowel.
std::array<double, kAnalysisWindow> vowel() {
    // Three sinusoids at 500, 1700 and 3100 Hz over an 8000 Hz sample rate (n / 8000.0 is time in
    // seconds), with fixed amplitudes and phases, so every call returns the same window.
    std::array<double, kAnalysisWindow> x{};
    for (int n = 0; n < kAnalysisWindow; ++n) {
        x[n] = 3000 * std::sin(2 * std::numbers::pi * 500 * n / 8000.0) +
               1500 * std::sin(2 * std::numbers::pi * 1700 * n / 8000.0 + 1) +
               200 * std::sin(2 * std::numbers::pi * 3100 * n / 8000.0 + 2);
    }
    return x;
}

TEST(LpAnalysis, LevinsonSolvesTheNormalEquations) {
    const auto r = windowedAutocorrelation(vowel());
    const LpCoefficients a = levinsonDurbin(r);
    EXPECT_EQ(a[0], 1.0);
    // sum_j a[j] r(|i - j|) = 0 for i = 1..10.
    for (int i = 1; i <= kLpOrder; ++i) {
        double sum = 0;
        for (int j = 0; j <= kLpOrder; ++j) sum += a[j] * r[std::abs(i - j)];
        // Dividing by r[0] makes the tolerance relative to the window's energy, since r[0] grows
        // with the square of the sample amplitudes.
        EXPECT_NEAR(sum / r[0], 0.0, 1e-9) << i;
    }
}

TEST(LpAnalysis, SilenceIsWellConditioned) {
    const std::array<double, kAnalysisWindow> silence{};
    const auto r = windowedAutocorrelation(silence);
    EXPECT_DOUBLE_EQ(r[0], tables::kLagWindow[0]);  // floored to 1, then the white-noise factor
    const LpCoefficients a = levinsonDurbin(r);
    for (double coefficient : a) EXPECT_TRUE(std::isfinite(coefficient));
    // lsp starts from the initial table rather than zeros; the test requires only that lpToLsp
    // reports success on the filter derived from silence.
    LspVector lsp = tables::kLspOldInit;
    EXPECT_TRUE(lpToLsp(a, lsp));
}

TEST(LpAnalysis, LspConversionRoundTrips) {
    const LpCoefficients a = levinsonDurbin(windowedAutocorrelation(vowel()));
    LspVector lsp{};
    ASSERT_TRUE(lpToLsp(a, lsp));
    // The converted LSPs must come out strictly decreasing before the round trip is checked.
    for (int j = 1; j < kLpOrder; ++j) EXPECT_LT(lsp[j], lsp[j - 1]);
    const LpCoefficients back = lspToLp(lsp);
    for (int i = 0; i <= kLpOrder; ++i)
        EXPECT_NEAR(back[i], a[i], 2e-3 * (1 + std::fabs(a[i]))) << i;
}

TEST(LpAnalysis, InitialLspsGiveAnAlmostFlatFilter) {
    const LpCoefficients a = lspToLp(tables::kLspOldInit);
    EXPECT_EQ(a[0], 1.0);
    for (int i = 1; i <= kLpOrder; ++i) EXPECT_NEAR(a[i], 0.0, 0.05) << i;
}

TEST(LpAnalysis, ResidualAndSynthesisAreInverse) {
    const LpCoefficients a = levinsonDurbin(windowedAutocorrelation(vowel()));
    const auto x = vowel();
    std::array<double, kAnalysisWindow> residual{}, back{};
    // Both filters start kLpOrder samples in, so the samples before each pointer serve as their
    // memory; back gets the same first kLpOrder samples as x, so synthesis starts from the history
    // the residual filter saw.
    filterResidual(a, x.data() + kLpOrder, residual.data() + kLpOrder, kAnalysisWindow - kLpOrder);
    std::copy(x.begin(), x.begin() + kLpOrder, back.begin());
    filterSynthesis(a, residual.data() + kLpOrder, back.data() + kLpOrder,
                    kAnalysisWindow - kLpOrder);
    for (int n = 0; n < kAnalysisWindow; ++n) EXPECT_NEAR(back[n], x[n], 1e-6) << n;
}

}  // namespace
}  // namespace jov::codec
