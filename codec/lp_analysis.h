// Linear prediction: the windowed autocorrelation of the speech history, the Levinson-Durbin
// recursion, and the conversions between LP coefficients and line spectral pairs.
#pragma once

#include <array>
#include <span>

#include "codec/codec_types.h"
#include "codec/kernels.h"

namespace jov::codec {

constexpr int kAnalysisWindow = 240;

// Autocorrelation r[0..10] of the 240 samples under the analysis window, with r[0] at least 1
// and the lag window (white-noise correction included) applied.
std::array<double, kLpOrder + 1> windowedAutocorrelation(
    std::span<const double, kAnalysisWindow> speech, const Kernels& k = kernels());

LpCoefficients levinsonDurbin(const std::array<double, kLpOrder + 1>& r);

// The LSPs of A(z) (cosine domain, decreasing), found on the 51-point grid. Returns false when
// fewer than ten roots turn up; `lsp` is then left as it was.
bool lpToLsp(const LpCoefficients& a, LspVector& lsp);

LpCoefficients lspToLp(const LspVector& lsp);

}  // namespace jov::codec
