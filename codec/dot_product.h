// Sums of products over short vectors, kept in four running sums so that each addition does not
// wait for the one before: the codec's correlations and energies are latency-bound otherwise.
#pragma once

namespace jov::codec {

// sum of a[i * step] * b[i * step] for i < count.
inline double dotProduct(const double* a, const double* b, int count, int step = 1) {
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    const long stride = step;
    long remaining = count;
    for (; remaining >= 4; remaining -= 4) {
        s0 += a[0] * b[0];
        s1 += a[stride] * b[stride];
        s2 += a[2 * stride] * b[2 * stride];
        s3 += a[3 * stride] * b[3 * stride];
        a += 4 * stride;
        b += 4 * stride;
    }
    for (; remaining > 0; --remaining) {
        s0 += *a * *b;
        a += stride;
        b += stride;
    }
    return (s0 + s1) + (s2 + s3);
}

}  // namespace jov::codec
