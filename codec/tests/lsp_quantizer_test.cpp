// LSP quantization: the stability step, the search against the reconstruction, concealment.
#include "codec/lsp_quantizer.h"

#include <gtest/gtest.h>

#include "codec/codec_tables.h"

namespace jov::codec {
namespace {

// LSF values 0.25, 0.5, ..., 2.5, increasing in steps of 0.25; the "already stable" case expects
// them back unchanged.
LsfVector evenlySpaced() {
    LsfVector lsf{};
    for (int j = 0; j < kLpOrder; ++j) lsf[j] = 0.25 * (j + 1);
    return lsf;
}

TEST(LspQuantizer, StabilityStepCorrectsOrderEndsAndGaps) {
    struct Case {
        const char* name;
        LsfVector in;
        LsfVector out;
        bool low, high;
    };
    const LsfVector even = evenlySpaced();
    LsfVector swapped = even;
    std::swap(swapped[3], swapped[4]);
    LsfVector tooLow = even;
    tooLow[0] = 0.001;
    LsfVector tooLowOut = even;
    // The stability step is expected to raise a lowest value of 0.001 to 0.005 and, below, to
    // lower a highest value of 3.14 to 3.135, setting only the matching flag.
    tooLowOut[0] = 0.005;
    LsfVector tooHigh = even;
    tooHigh[9] = 3.14;
    LsfVector tooHighOut = even;
    tooHighOut[9] = 3.135;
    LsfVector close = even;
    close[5] = close[4] + 0.01;
    LsfVector closeOut = even;
    // The expected output pushes lsf[5] to exactly 0.0392 above lsf[4] and moves no other value;
    // both flags stay false because neither end changed.
    closeOut[5] = even[4] + 0.0392;
    const Case cases[] = {
        {"already stable", even, even, false, false},
        {"one pair swapped", swapped, even, false, false},
        {"lowest raised", tooLow, tooLowOut, true, false},
        {"highest lowered", tooHigh, tooHighOut, false, true},
        {"gap widened", close, closeOut, false, false},
    };
    for (const Case& c : cases) {
        LsfVector lsf = c.in;
        const StabilityCorrections corrections = stabilizeLsf(lsf);
        for (int j = 0; j < kLpOrder; ++j)
            EXPECT_NEAR(lsf[j], c.out[j], 1e-12) << c.name << " " << j;
        EXPECT_EQ(corrections.raisedLowest, c.low) << c.name;
        EXPECT_EQ(corrections.loweredHighest, c.high) << c.name;
    }
}

TEST(LspQuantizer, CorrectionsAreReportedOnStandardOutput) {
    ::testing::internal::CaptureStdout();
    // A call with both flags prints both lines and a call with neither prints nothing, so four
    // calls yield exactly four lines: Low, High, then Low and High from the third call.
    reportStability({true, false});
    reportStability({false, true});
    reportStability({true, true});
    reportStability({false, false});
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "warning LSP Low \nwarning LSP High \nwarning LSP Low \nwarning LSP High \n");
}

TEST(LspQuantizer, ParametersCarryModeAndIndices) {
    const LspIndices indices{1, 100, 17, 30};
    // With mode 1 and first index 100, the first parameter is 128 + 100 = 228; the second packs
    // the two indices as 17 * 32 + 30 = 574, and fromParameters must take both apart again.
    EXPECT_EQ(indices.firstParameter(), 128 + 100);
    EXPECT_EQ(indices.secondParameter(), 17 * 32 + 30);
    const LspIndices back =
        LspIndices::fromParameters(indices.firstParameter(), indices.secondParameter());
    EXPECT_EQ(back.mode, 1);
    EXPECT_EQ(back.first, 100);
    EXPECT_EQ(back.secondLow, 17);
    EXPECT_EQ(back.secondHigh, 30);
}

}  // namespace
}  // namespace jov::codec
