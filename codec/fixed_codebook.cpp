// Fixed-codebook search (depth-first tree over pulse pairs) and decoding.
#include "codec/fixed_codebook.h"

#include <cmath>

#include "codec/dot_product.h"

namespace jov::codec {
namespace {

constexpr int kTrackStep = 5;
using Matrix = std::array<std::array<double, kSubframeSize>, kSubframeSize>;

// The running best of the search: a candidate (S, alpha) beats (S_b, alpha_b) when
// S^2 / alpha > S_b^2 / alpha_b, compared without division.
struct Best {
    double square = -1;
    double energy = 1;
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

}  // namespace

FixedCodebookChoice searchFixedCodebook(const double* target, const double* impulse) {
    // Backward-filtered target, its signs, and |d|.
    std::array<double, kSubframeSize> d;
    std::array<double, kSubframeSize> sign;
    for (int n = 0; n < kSubframeSize; ++n) {
        const double sum = dotProduct(target + n, impulse, kSubframeSize - n);
        sign[n] = sum >= 0 ? 1.0 : -1.0;
        d[n] = std::fabs(sum);
    }

    // rr[i][j] = sign(i) sign(j) phi(i, j) off the diagonal and phi(i, i) / 2 on it, where
    // phi(i, j) = sum_n h(n - i) h(n - j). Each diagonal is a running sum of h(k) h(k + offset).
    Matrix rr;
    for (int offset = 0; offset < kSubframeSize; ++offset) {
        double sum = 0;
        for (int m = 0; m + offset < kSubframeSize; ++m) {
            sum += impulse[m] * impulse[m + offset];
            const int i = kSubframeSize - 1 - offset - m;
            const int j = i + offset;
            if (offset == 0) {
                rr[i][i] = 0.5 * sum;
            } else {
                const double value = sign[i] * sign[j] * sum;
                rr[i][j] = value;
                rr[j][i] = value;
            }
        }
    }

    Best global;
    Pulses chosen;
    for (int subTrack = 3; subTrack <= 4; ++subTrack) {
        // Search A: track 2 with the sub-track, then tracks 0 and 1.
        {
            Best local;
            int b2 = 0, b3 = 0;
            double s23 = 0, a23 = 0;
            for (int p2 : twoBest(d, 2)) {
                for (int p3 = subTrack; p3 < kSubframeSize; p3 += kTrackStep) {
                    const double s = d[p2] + d[p3];
                    const double a = rr[p2][p2] + rr[p2][p3] + rr[p3][p3];
                    if (local.improvedBy(s, a)) {
                        local.take(s, a);
                        b2 = p2;
                        b3 = p3;
                        s23 = s;
                        a23 = a;
                    }
                }
            }
            local = Best{};
            int b0 = 0, b1 = 1;
            double s0123 = 0, a0123 = 1;
            for (int p0 = 0; p0 < kSubframeSize; p0 += kTrackStep) {
                const double s0 = s23 + d[p0];
                const double a0 = a23 + rr[p0][p0] + rr[p0][b2] + rr[p0][b3];
                for (int p1 = 1; p1 < kSubframeSize; p1 += kTrackStep) {
                    const double s = s0 + d[p1];
                    const double a = a0 + rr[p1][p1] + rr[p1][b2] + rr[p1][b3] + rr[p0][p1];
                    if (local.improvedBy(s, a)) {
                        local.take(s, a);
                        b0 = p0;
                        b1 = p1;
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
        // Search B: the sub-track with track 0, then tracks 1 and 2.
        {
            Best local;
            int b3 = subTrack, b0 = 0;
            double s30 = 0, a30 = 0;
            for (int p3 : twoBest(d, subTrack)) {
                for (int p0 = 0; p0 < kSubframeSize; p0 += kTrackStep) {
                    const double s = d[p3] + d[p0];
                    const double a = rr[p3][p3] + rr[p0][p3] + rr[p0][p0];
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
            int b1 = 1, b2 = 2;
            double s0123 = 0, a0123 = 1;
            for (int p1 = 1; p1 < kSubframeSize; p1 += kTrackStep) {
                const double s1 = s30 + d[p1];
                const double a1 = a30 + rr[p1][p1] + rr[p1][b3] + rr[b0][p1];
                for (int p2 = 2; p2 < kSubframeSize; p2 += kTrackStep) {
                    const double s = s1 + d[p2];
                    const double a = a1 + rr[p2][p2] + rr[p2][b3] + rr[b0][p2] + rr[p1][p2];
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
    for (int k = 0; k < 4; ++k) {
        const int position = chosen.p[k];
        const double s = sign[position];
        choice.code[position] = s;
        if (s > 0) choice.signIndex |= 1 << k;
        for (int n = position; n < kSubframeSize; ++n)
            choice.filtered[n] += s * impulse[n - position];
    }
    const int p3 = chosen.p[3];
    const int subTrackBit = p3 % kTrackStep - 3;
    choice.positionIndex = chosen.p[0] / kTrackStep + 8 * (chosen.p[1] / kTrackStep) +
                           64 * (chosen.p[2] / kTrackStep) + 512 * subTrackBit +
                           1024 * (p3 / kTrackStep);
    return choice;
}

void buildCodeVector(int positionIndex, int signIndex, double* code) {
    for (int n = 0; n < kSubframeSize; ++n) code[n] = 0;
    const int positions[4] = {
        (positionIndex & 7) * kTrackStep,
        ((positionIndex >> 3) & 7) * kTrackStep + 1,
        ((positionIndex >> 6) & 7) * kTrackStep + 2,
        ((positionIndex >> 10) & 7) * kTrackStep + 3 + ((positionIndex >> 9) & 1),
    };
    for (int k = 0; k < 4; ++k) code[positions[k]] = (signIndex >> k) & 1 ? 1.0 : -1.0;
}

}  // namespace jov::codec
