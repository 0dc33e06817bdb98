// The two versions of the hot loops: each kernel against the plain sum it stands for, and the
// whole coder run on each version, which must give the same bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "codec/codec_tables.h"
#include "codec/decoder.h"
#include "codec/encoder.h"
#include "codec/kernels.h"
#include "codec/tests/speech_fixtures.h"

namespace jov::codec {
namespace {

// The portable version is always tested. The AVX2 version is added only when avx2Kernels returns
// one, which it does only on a processor that runs it.
std::vector<const Kernels*> allVersions() {
    std::vector<const Kernels*> versions = {&portableKernels()};
    if (avx2Kernels() != nullptr) versions.push_back(avx2Kernels());
    return versions;
}

// Values are uniform in [-1000, 1000). Each call uses its own seed, so a, b and the coefficients
// differ and stay reproducible.
std::vector<double> randomValues(size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(-1000, 1000);
    std::vector<double> out(count);
    for (double& v : out) v = value(random);
    return out;
}

// Compares the stored bits, so -0.0 and 0.0 differ, and any rounding difference at all fails.
bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Sums in another order agree to about the last few bits of the largest term.
void expectClose(double actual, double expected, double scale, const std::string& what) {
    // scale bounds the size of the sum's terms. A dot product of values up to 1000 has terms up to
    // 1e6, so count + 1 of them gives a scale of 1e6 * (count + 1).
    EXPECT_NEAR(actual, expected, 1e-12 * scale) << what;
}

TEST(Kernels, EachComputesItsSum) {
    const auto a = randomValues(300, 1);
    const auto b = randomValues(300, 2);
    const auto coefficients = randomValues(kLpOrder + 1, 3);
    for (const Kernels* k : allVersions()) {
        SCOPED_TRACE(k->name);
        // Every length, so that each tail of the four-lane loops is taken.
        for (int count = 0; count <= 45; ++count) {
            double expected = 0;
            for (int i = 0; i < count; ++i) expected += a[i] * b[i];
            expectClose(k->dotProduct(a.data(), b.data(), count), expected, 1e6 * (count + 1),
                        "dot " + std::to_string(count));
        }
        // Many lags at once, each exactly the dot product it stands for.
        for (int lags : {1, 7, 10, 11, 32, 40}) {
            // 240 - 160 = 80.
            for (int count : {40, 43, 240 - 160}) {
                std::vector<double> out(lags);
                // Output l must equal, bit for bit, the dot product with b started l samples
                // earlier. Starting b at offset 100 leaves room behind it for lags up to 40.
                k->correlations(a.data(), b.data() + 100, count, lags, out.data());
                for (int l = 0; l < lags; ++l) {
                    ASSERT_TRUE(
                        sameBits(out[l], k->dotProduct(a.data(), b.data() + 100 - l, count)))
                        << "correlation at lag " << l << " of " << lags << ", count " << count;
                }
                // Here a moves forward by l and the sum has count - l terms, so a longer lag has
                // fewer terms.
                k->shiftedCorrelations(a.data(), b.data(), count, lags, out.data());
                for (int l = 0; l < lags; ++l) {
                    ASSERT_TRUE(sameBits(out[l], k->dotProduct(a.data() + l, b.data(), count - l)))
                        << "shifted correlation at lag " << l << " of " << lags << ", count "
                        << count;
                }
            }
        }
        for (int count : {40, 230}) {
            std::vector<double> out(count);
            // Each output is the input sample plus kLpOrder coefficients times the samples before
            // it. Starting at a + kLpOrder gives the first output a full history; coefficient 0 is
            // not used.
            k->filterResidual(coefficients.data(), a.data() + kLpOrder, out.data(), count);
            for (int n = 0; n < count; ++n) {
                double expected = a[kLpOrder + n];
                for (int i = 1; i <= kLpOrder; ++i)
                    expected += coefficients[i] * a[kLpOrder + n - i];
                expectClose(out[n], expected, 1e7, "residual " + std::to_string(n));
            }
        }
        {
            std::array<double, kSubframeSize> y;
            // Only the first kSubframeSize outputs of the causal convolution are produced: output
            // n sums a[i] * b[n - i] for i up to n.
            k->convolve(a.data(), b.data(), y.data());
            for (int n = 0; n < kSubframeSize; ++n) {
                double expected = 0;
                for (int i = 0; i <= n; ++i) expected += a[i] * b[n - i];
                expectClose(y[n], expected, 1e8, "convolution " + std::to_string(n));
            }
        }
        // The adaptive vector of every delay the decoder can be sent and some shorter ones, four
        // at a time and one at a time (below 14) alike: each output from the outputs before it.
        for (int delay = 10; delay <= 145; ++delay) {
            // The first 160 values are history, and the subframe after them is overwritten. The
            // reference writes expected[n] in place, so at short delays later outputs read outputs
            // already made, and the kernel must do the same in the same order to match bit for
            // bit.
            std::vector<double> v(a.begin(), a.begin() + 160 + kSubframeSize);
            // The 20 weights come in two halves: b[0..9] go on the samples going back from n -
            // delay, and b[10..19] on those going forward from n - delay + 1.
            k->interpolate(v.data() + 160, delay, b.data(), b.data() + 10);
            std::vector<double> expected(a.begin(), a.begin() + 160 + kSubframeSize);
            for (int n = 160; n < 160 + kSubframeSize; ++n) {
                double sum = 0;
                for (int i = 0; i < 10; ++i)
                    sum += expected[n - delay - i] * b[i] + expected[n - delay + 1 + i] * b[10 + i];
                expected[n] = sum;
            }
            for (int n = 160; n < 160 + kSubframeSize; ++n)
                ASSERT_TRUE(sameBits(v[n], expected[n])) << "delay " << delay << " n " << n;
        }
        {
            std::array<double, kLsfFirstStageSize> errors;
            // Each error is the squared distance from the ten values of b to one row of the
            // first-stage codebook.
            k->lsfFirstStageErrors(b.data(), errors.data());
            for (int e = 0; e < kLsfFirstStageSize; ++e) {
                double expected = 0;
                for (int j = 0; j < kLpOrder; ++j) {
                    const double d = b[j] - tables::kLspcb1[e][j];
                    expected += d * d;
                }
                expectClose(errors[e], expected, 1e7, "LSF entry " + std::to_string(e));
            }
        }
        {
            // The correlation of impulse-response shifts i and j (with j >= i) sits at row
            // kSubframeSize - 1 - j and column j - i, so only the upper triangle is stored and
            // checked.
            ImpulseCorrelations phi;
            k->impulseCorrelations(a.data(), phi);
            for (int i = 0; i < kSubframeSize; ++i) {
                for (int j = i; j < kSubframeSize; ++j) {
                    double expected = 0;
                    for (int n = j; n < kSubframeSize; ++n) expected += a[n - i] * a[n - j];
                    expectClose(phi.at[kSubframeSize - 1 - j][j - i], expected, 1e8,
                                "correlation " + std::to_string(i) + "," + std::to_string(j));
                }
            }
        }
    }
}

TEST(Kernels, BothVersionsCodeTheSameBits) {
    // Without AVX2 there is nothing to compare, so the test is skipped rather than failed.
    if (avx2Kernels() == nullptr) GTEST_SKIP() << "this processor has no AVX2";
    const Kernels& portable = portableKernels();
    const Kernels& avx2 = *avx2Kernels();
    for (const std::string& name : fixtures::speechFixtureNames()) {
        const auto speech = fixtures::loadSpeechFixture(name);
        // Each coder is built on an explicit kernel set, so both versions run in one process.
        Encoder portableEncoder(portable), avx2Encoder(avx2);
        Decoder portableDecoder(portable), avx2Decoder(avx2);
        for (size_t i = 0; i < speech.size() / kFrameSize; ++i) {
            const auto block = fixtures::blockAt(speech, i);
            std::array<uint8_t, kCodedFrameBytes> portableFrame{}, avx2Frame{};
            portableEncoder.encode(block, portableFrame);
            avx2Encoder.encode(block, avx2Frame);
            ASSERT_EQ(portableFrame, avx2Frame) << name << " frame " << i;

            // Every tenth frame lost, so that concealment runs on both as well.
            const bool lost = i % 10 == 9;
            std::array<int16_t, kFrameSize> samples;
            portableDecoder.decode(portableFrame, lost, samples);
            // Both decoders get the portable frame, so a mismatch can come only from decoding. The
            // shared samples buffer is overwritten, and only the double outputs are compared.
            avx2Decoder.decode(portableFrame, lost, samples);
            for (int n = 0; n < kFrameSize; ++n) {
                ASSERT_TRUE(sameBits(portableDecoder.output()[n], avx2Decoder.output()[n]))
                    << name << " frame " << i << " sample " << n;
            }
        }
    }
}

TEST(Kernels, TheChosenVersionIsTheBestThisProcessorRuns) {
    // kernels() must return the AVX2 set whenever one exists, and the portable set otherwise.
    EXPECT_EQ(&kernels(), avx2Kernels() != nullptr ? avx2Kernels() : &portableKernels());
}

}  // namespace
}  // namespace jov::codec
