// Fixed-codebook search (depth-first tree over pulse pairs) and decoding.
#include "codec/fixed_codebook.h"

#include <cmath>

namespace jov::codec {
namespace {

// Five interleaved tracks of eight positions: track t holds t, t + 5, ..., t + 35. One pulse goes
// on each of tracks 0, 1 and 2, and one on track 3 or 4.
constexpr int kTrackStep = 5;
constexpr int kTrackPositions = kSubframeSize / kTrackStep;

// The running best of the search: a candidate (S, alpha) beats (S_b, alpha_b) when
// S^2 / alpha > S_b^2 / alpha_b, compared without division.
struct Best {
    // With square -1 and energy 1 the first test is c^2 + energy_ > 0, so the first candidate with
    // positive energy wins.
    double square = -1;
    double energy = 1;
    // Cross-multiplied form of c^2 / energy_ > square / energy, which matches the ratios while
    // both energies are positive.
    bool improvedBy(double correlation, double energy_) const {
        return this->energy * correlation * correlation - square * energy_ > 0;
    }
    void take(double correlation, double energy_) {
        square = correlation * correlation;
        energy = energy_;
    }
};

// The two positions of a track with the largest |d|, the first occurrence winning ties.
std::array<int, 2> twoBest(const std::array<double, kSubframeSize>& d, int track) {
    // Strict > keeps the earliest position on ties; the second pass skips the winner, so for track
    // 2 both come from 2, 7, ..., 37.
    int first = track;
    for (int p = track; p < kSubframeSize; p += kTrackStep) {
        if (d[p] > d[first]) first = p;
    }
    int second = -1;
    for (int p = track; p < kSubframeSize; p += kTrackStep) {
        if (p == first) continue;
        if (second < 0 || d[p] > d[second]) second = p;
    }
    return {first, second};
}

struct Pulses {
    int p[4] = {0, 0, 0, 0};
};

// The energy terms of pulse pairs: sign(i) sign(j) phi(i, j) off the diagonal and phi(i, i) / 2
// on it, where phi(i, j) = sum_n h(n - i) h(n - j). Only the entries the search reads are formed.
class PulseCorrelations {
  public:
    PulseCorrelations(const ImpulseCorrelations& phi, const std::array<double, kSubframeSize>& sign)
        : phi_(phi), sign_(sign) {
        // Halving the diagonal instead of doubling the off-diagonal terms makes each candidate's
        // energy half the pulses' full sum; every S^2 / alpha scales by the same 2, so comparisons
        // are unchanged.
        for (int i = 0; i < kSubframeSize; ++i)
            diagonal_[i] = 0.5 * phi.at[kSubframeSize - 1 - i][0];
    }
    double diagonal(int i) const { return diagonal_[i]; }
    // i != j.
    double operator()(int i, int j) const {
        const int low = i < j ? i : j;
        const int high = i < j ? j : i;
        // phi(i, j) is read by the higher position and the gap: at[39 - high][high - low].
        return sign_[low] * sign_[high] * phi_.at[kSubframeSize - 1 - high][high - low];
    }
    // The entries of every position of `track` against one position.
    std::array<double, kTrackPositions> against(int track, int position) const {
        std::array<double, kTrackPositions> out;
        for (int k = 0; k < kTrackPositions; ++k)
            out[k] = (*this)(track + kTrackStep * k, position);
        return out;
    }
    // The entries between every position of two tracks.
    std::array<std::array<double, kTrackPositions>, kTrackPositions> between(int track1,
                                                                             int track2) const {
        std::array<std::array<double, kTrackPositions>, kTrackPositions> out;
        // out[k][m] pairs position track1 + 5k with track2 + 5m, as rr01[k0][k1] and rr12[k1][k2]
        // are read below.
        for (int k = 0; k < kTrackPositions; ++k) out[k] = against(track2, track1 + kTrackStep * k);
        return out;
    }

  private:
    // Held by reference: the phi and sign arrays must outlive the object, as the locals in
    // searchFixedCodebook do.
    const ImpulseCorrelations& phi_;
    const std::array<double, kSubframeSize>& sign_;
    std::array<double, kSubframeSize> diagonal_;
};

}  // namespace

FixedCodebookChoice searchFixedCodebook(const double* target, const double* impulse,
                                        const Kernels& k) {
    // Backward-filtered target, its signs, and |d|.
    std::array<double, kSubframeSize> d;
    std::array<double, kSubframeSize> sign;
    k.shiftedCorrelations(target, impulse, kSubframeSize, kSubframeSize, d.data());
    for (int n = 0; n < kSubframeSize; ++n) {
        // A zero correlation counts as positive. Each pulse takes the sign of d at its position,
        // so every correlation term is |d| and S is a plain sum of d values.
        sign[n] = d[n] >= 0 ? 1.0 : -1.0;
        d[n] = std::fabs(d[n]);
    }

    ImpulseCorrelations phi;
    k.impulseCorrelations(impulse, phi);
    const PulseCorrelations rr(phi, sign);
    // The two full blocks the second level of the searches reads, the same for both sub-tracks.
    const auto rr01 = rr.between(0, 1);
    const auto rr12 = rr.between(1, 2);

    Best global;
    Pulses chosen;
    // Two searches for each choice of the last pulse's track; each tries 16 pairs, then 64 pairs,
    // 320 candidates in all.
    for (int subTrack = 3; subTrack <= 4; ++subTrack) {
        // Search A: track 2 with the sub-track, then tracks 0 and 1.
        {
            Best local;
            int b2 = 0, b3 = 0;
            double s23 = 0, a23 = 0;
            for (int p2 : twoBest(d, 2)) {
                for (int p3 = subTrack; p3 < kSubframeSize; p3 += kTrackStep) {
                    const double s = d[p2] + d[p3];
                    const double a = rr.diagonal(p2) + rr(p2, p3) + rr.diagonal(p3);
                    if (local.improvedBy(s, a)) {
                        local.take(s, a);
                        b2 = p2;
                        b3 = p3;
                        s23 = s;
                        a23 = a;
                    }
                }
            }
            // Reset so the second level compares four-pulse totals only; s23 and a23 carry the
            // pair already fixed.
            local = Best{};
            const auto rr1b2 = rr.against(1, b2);
            const auto rr1b3 = rr.against(1, b3);
            int b0 = 0, b1 = 1;
            double s0123 = 0, a0123 = 1;
            for (int k0 = 0; k0 < kTrackPositions; ++k0) {
                const int p0 = kTrackStep * k0;
                const double s0 = s23 + d[p0];
                const double a0 = a23 + rr.diagonal(p0) + rr(p0, b2) + rr(p0, b3);
                for (int k1 = 0; k1 < kTrackPositions; ++k1) {
                    const int p1 = 1 + kTrackStep * k1;
                    const double s = s0 + d[p1];
                    // p1's diagonal and its terms with b2, b3 and p0 are added to the three-pulse
                    // energy a0.
                    const double a = a0 + rr.diagonal(p1) + rr1b2[k1] + rr1b3[k1] + rr01[k0][k1];
                    if (local.improvedBy(s, a)) {
                        local.take(s, a);
                        b0 = p0;
                        b1 = p1;
                        s0123 = s;
                        a0123 = a;
                    }
                }
            }
            // Strict > leaves the earlier search's pulses in place on a tie.
            if (global.improvedBy(s0123, a0123)) {
                global.take(s0123, a0123);
                chosen = Pulses{{b0, b1, b2, b3}};
            }
        }
        // Search B: the sub-track with track 0, then tracks 1 and 2.
        {
            Best local;
            int b3 = subTrack, b0 = 0;
            double s30 = 0, a30 = 0;
            // Search B rotates the roles: the sub-track's two best against all of track 0, then
            // every pair of tracks 1 and 2.
            for (int p3 : twoBest(d, subTrack)) {
                for (int p0 = 0; p0 < kSubframeSize; p0 += kTrackStep) {
                    const double s = d[p3] + d[p0];
                    const double a = rr.diagonal(p3) + rr(p0, p3) + rr.diagonal(p0);
                    if (local.improvedBy(s, a)) {
                        local.take(s, a);
                        b3 = p3;
                        b0 = p0;
                        s30 = s;
                        a30 = a;
                    }
                }
            }
            local = Best{};
            const auto rr2b3 = rr.against(2, b3);
            const auto rr2b0 = rr.against(2, b0);
            int b1 = 1, b2 = 2;
            double s0123 = 0, a0123 = 1;
            for (int k1 = 0; k1 < kTrackPositions; ++k1) {
                const int p1 = 1 + kTrackStep * k1;
                const double s1 = s30 + d[p1];
                const double a1 = a30 + rr.diagonal(p1) + rr(p1, b3) + rr(b0, p1);
                for (int k2 = 0; k2 < kTrackPositions; ++k2) {
                    const int p2 = 2 + kTrackStep * k2;
                    const double s = s1 + d[p2];
                    const double a = a1 + rr.diagonal(p2) + rr2b3[k2] + rr2b0[k2] + rr12[k1][k2];
                    if (local.improvedBy(s, a)) {
                        local.take(s, a);
                        b1 = p1;
                        b2 = p2;
                        s0123 = s;
                        a0123 = a;
                    }
                }
            }
            if (global.improvedBy(s0123, a0123)) {
                global.take(s0123, a0123);
                chosen = Pulses{{b0, b1, b2, b3}};
            }
        }
    }

    FixedCodebookChoice choice;
    for (int pulse = 0; pulse < 4; ++pulse) {
        const int position = chosen.p[pulse];
        const double s = sign[position];
        choice.code[position] = s;
        // Bit k of signIndex is set when pulse k is positive; buildCodeVector maps a clear bit
        // back to -1.
        if (s > 0) choice.signIndex |= 1 << pulse;
        // One shifted copy of the impulse response per pulse, cut at the subframe's end, builds
        // the filtered code vector.
        for (int n = position; n < kSubframeSize; ++n)
            choice.filtered[n] += s * impulse[n - position];
    }
    const int p3 = chosen.p[3];
    // p3 lies on track 3 or 4, so this is 0 or 1.
    const int subTrackBit = p3 % kTrackStep - 3;
    // Bits 0-2, 3-5 and 6-8 hold the slots on tracks 0, 1 and 2, bit 9 the sub-track and bits
    // 10-12 the last slot: pulses 10, 21, 32, 19 give 2 + 32 + 384 + 512 + 3072 = 4002.
    choice.positionIndex = chosen.p[0] / kTrackStep + 8 * (chosen.p[1] / kTrackStep) +
                           64 * (chosen.p[2] / kTrackStep) + 512 * subTrackBit +
                           1024 * (p3 / kTrackStep);
    return choice;
}

void buildCodeVector(int positionIndex, int signIndex, double* code) {
    for (int n = 0; n < kSubframeSize; ++n) code[n] = 0;
    // The inverse of that layout: 4002 gives 10, 21, 32 and 15 + 3 + 1 = 19.
    const int positions[4] = {
        (positionIndex & 7) * kTrackStep,
        ((positionIndex >> 3) & 7) * kTrackStep + 1,
        ((positionIndex >> 6) & 7) * kTrackStep + 2,
        ((positionIndex >> 10) & 7) * kTrackStep + 3 + ((positionIndex >> 9) & 1),
    };
    // The four positions lie on different tracks, so no pulse overwrites another.
    for (int k = 0; k < 4; ++k) code[positions[k]] = (signIndex >> k) & 1 ? 1.0 : -1.0;
}

}  // namespace jov::codec
