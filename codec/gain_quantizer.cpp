// Gain prediction and quantization.
#include "codec/gain_quantizer.h"

#include <cmath>

#include "codec/codec_tables.h"

namespace jov::codec {
namespace {

using tables::kGbk1;
using tables::kGbk2;

constexpr int kFirstCandidates = 4;
constexpr int kSecondCandidates = 8;

}  // namespace

// Restores the four past corrections from a fixed table, so the first frames predict from that
// table and not from zeros.
void GainPredictor::reset() {
    past_ = tables::kPastQuaEnInit;
}

double GainPredictor::predictedCodeGain(const double* code) const {
    // Starting at 0.01 keeps the logarithm finite for an all-zero code vector.
    double energy = 0.01;
    for (int n = 0; n < kSubframeSize; ++n) energy += code[n] * code[n];
    const double codeEnergyDb = 10 * std::log10(energy / kSubframeSize);
    double prediction = tables::kMeanEner - codeEnergyDb;
    for (int i = 0; i < 4; ++i) prediction += tables::kPred[i] * past_[i];
    return std::pow(10.0, prediction / 20);
}

void GainPredictor::update(double correction) {
    // The oldest entry is shifted out first, so the newest can go into slot 0 in dB.
    for (int i = 3; i > 0; --i) past_[i] = past_[i - 1];
    past_[0] = 20 * std::log10(correction);
}

void GainPredictor::updateErased() {
    // Example: a memory of -10, -12, -14 and -16 dB has a mean of -13. Minus 4 this is -17, which
    // is raised to -14.
    double mean = 0.25 * (past_[0] + past_[1] + past_[2] + past_[3]) - 4;
    if (mean < -14) mean = -14;
    for (int i = 3; i > 0; --i) past_[i] = past_[i - 1];
    past_[0] = mean;
}

QuantizedGains quantizeGains(const GainCorrelations& c, double predictedGain, bool taming) {
    // The unconstrained optimum picks the windows of both codebooks worth searching.
    double bestPitch = 0;
    double bestCode = 0;
    // Setting the derivatives of E to zero gives 2 c0 gp + c4 gc = -c1 and c4 gp + 2 c2 gc = -c3.
    // This is solved by Cramer's rule. With a zero determinant both optima stay 0.
    const double determinant = 4 * c.c0 * c.c2 - c.c4 * c.c4;
    if (determinant != 0) {
        bestPitch = (c.c3 * c.c4 - 2 * c.c2 * c.c1) / determinant;
        bestCode = (c.c1 * c.c4 - 2 * c.c0 * c.c3) / determinant;
    }
    if (taming && bestPitch > tables::kGpclip2) bestPitch = tables::kGpclip2;

    const auto& coef = tables::kCoef;
    const double x =
        (bestCode - (coef[0][0] * bestPitch + coef[1][1]) * predictedGain) * tables::kInvCoef;
    const double y = (coef[1][0] * (bestPitch * coef[0][0] - coef[0][1]) * predictedGain -
                      coef[0][0] * bestCode) *
                     tables::kInvCoef;
    // The window of four first-stage entries starts where y first falls to a threshold scaled by
    // the predicted gain. The start is capped at 4, so the window stays inside the eight entries.
    // Likewise eight of the 16 second-stage entries are chosen.
    int first = 0;
    while (first < 8 - kFirstCandidates && y > tables::kThr1[first] * predictedGain) ++first;
    int second = 0;
    while (second < 16 - kSecondCandidates && x > tables::kThr2[second] * predictedGain) ++second;

    int bestI = first;
    int bestJ = second;
    // If taming skips every pair, no error beats this value, and the window starts are kept.
    double bestError = 1e38;
    for (int i = first; i < first + kFirstCandidates; ++i) {
        for (int j = second; j < second + kSecondCandidates; ++j) {
            const double gp = kGbk1[i][0] + kGbk2[j][0];
            if (taming && gp >= tables::kGp0999) continue;
            const double gc = (kGbk1[i][1] + kGbk2[j][1]) * predictedGain;
            const double error =
                c.c0 * gp * gp + c.c1 * gp + c.c2 * gc * gc + c.c3 * gc + c.c4 * gp * gc;
            if (error < bestError) {
                bestError = error;
                bestI = i;
                bestJ = j;
            }
        }
    }

    QuantizedGains gains;
    // The map tables turn search order into transmitted codes, GA in bits 6..4 and GB in bits
    // 3..0. decodeGains undoes this with the inverse maps.
    gains.index = (tables::kMap1[bestI] << 4) | tables::kMap2[bestJ];
    gains.pitch = kGbk1[bestI][0] + kGbk2[bestJ][0];
    gains.correction = kGbk1[bestI][1] + kGbk2[bestJ][1];
    gains.code = gains.correction * predictedGain;
    return gains;
}

QuantizedGains decodeGains(int index, double predictedGain) {
    // Only three and four bits are used, so any received index stays inside the inverse maps.
    const int i = tables::kImap1[(index >> 4) & 7];
    const int j = tables::kImap2[index & 15];
    QuantizedGains gains;
    gains.index = index;
    gains.pitch = kGbk1[i][0] + kGbk2[j][0];
    gains.correction = kGbk1[i][1] + kGbk2[j][1];
    gains.code = gains.correction * predictedGain;
    return gains;
}

}  // namespace jov::codec
