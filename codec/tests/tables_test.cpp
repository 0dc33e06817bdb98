// Every constant table of the codec has the size and the values of the committed tables text.
#include "codec/codec_tables.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace jov::codec::tables {
namespace {

// A table flattened row by row: a scalar is 1 x 1 and a one-dimensional array 1 x N, so compiled
// constants and parsed text compare in one form.
struct Shape {
    size_t rows = 0, cols = 0;
    std::vector<double> values;
};

template <typename T>
Shape shapeOf(const T& table) {
    if constexpr (std::is_arithmetic_v<T>) {
        return {1, 1, {static_cast<double>(table)}};
    } else if constexpr (std::is_arithmetic_v<typename T::value_type>) {
        return {1, table.size(), std::vector<double>(table.begin(), table.end())};
    } else {
        // Rows count the outer array and columns the first row, so a two-dimensional table needs
        // at least one row; each row's values are appended in order.
        Shape shape{table.size(), table[0].size(), {}};
        for (const auto& row : table)
            shape.values.insert(shape.values.end(), row.begin(), row.end());
        return shape;
    }
}

// Expands to one map entry pairing the name used in the tables text with the shape of the compiled
// constant.
#define TABLE(name, constant) \
    { name, shapeOf(constant) }

std::map<std::string, Shape> compiledTables() {
    return {
        TABLE("lspcb1", kLspcb1),
        TABLE("lspcb2", kLspcb2),
        TABLE("fg", kFg),
        TABLE("fg_sum", kFgSum),
        TABLE("fg_sum_inv", kFgSumInv),
        TABLE("hamwindow", kHamwindow),
        TABLE("lag_window", kLagWindow),
        TABLE("grid", kGrid),
        TABLE("inter_3l", kInter3l),
        TABLE("gbk1", kGbk1),
        TABLE("gbk2", kGbk2),
        TABLE("map1", kMap1),
        TABLE("imap1", kImap1),
        TABLE("map2", kMap2),
        TABLE("imap2", kImap2),
        TABLE("coef", kCoef),
        TABLE("thr1", kThr1),
        TABLE("thr2", kThr2),
        TABLE("pred", kPred),
        TABLE("inter_3", kInter3),
        TABLE("b140", kB140),
        TABLE("a140", kA140),
        TABLE("b100", kB100),
        TABLE("a100", kA100),
        TABLE("bitsno", kBitsno),
        TABLE("freq_prev_reset", kFreqPrevReset),
        TABLE("lsp_old_init", kLspOldInit),
        TABLE("past_qua_en_init", kPastQuaEnInit),
        TABLE("wnc", kWnc),
        TABLE("gamma1", kGamma1),
        TABLE("l_limit", kLLimit),
        TABLE("m_limit", kMLimit),
        TABLE("gap1", kGap1),
        TABLE("gap2", kGap2),
        TABLE("gap3", kGap3),
        TABLE("pi04", kPi04),
        TABLE("pi92", kPi92),
        TABLE("const12", kConst12),
        TABLE("sharpmax", kSharpmax),
        TABLE("sharpmin", kSharpmin),
        TABLE("gain_pit_max", kGainPitMax),
        TABLE("mean_ener", kMeanEner),
        TABLE("inv_coef", kInvCoef),
        TABLE("gamma2_pst", kGamma2Pst),
        TABLE("gamma1_pst", kGamma1Pst),
        TABLE("gammap", kGammap),
        TABLE("mu", kMu),
        TABLE("agc_fac", kAgcFac),
        TABLE("l_h", kLH),
        TABLE("gpclip", kGpclip),
        TABLE("gpclip2", kGpclip2),
        TABLE("gp0999", kGp0999),
        TABLE("thresh_err", kThreshErr),
    };
}

std::map<std::string, Shape> tablesInFile(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    std::map<std::string, Shape> tables;
    std::string line;
    while (std::getline(in, line)) {
        // rfind at position 0 is a prefix test: only lines starting with "table " open a table,
        // and every other line is skipped.
        if (line.rfind("table ", 0) != 0) continue;
        std::istringstream header(line.substr(6));
        std::string name;
        Shape shape;
        header >> name >> shape.rows >> shape.cols;
        // The header gives name, rows and columns; values then follow as whitespace-separated
        // words, across any number of lines, until the word end. stod throws on a word that is not
        // a number.
        std::string word;
        while (in >> word && word != "end") shape.values.push_back(std::stod(word));
        // A repeated name replaces the earlier table, so the count checked later is of distinct
        // names.
        tables[name] = shape;
    }
    return tables;
}

TEST(CodecTables, MatchTheTablesTextInSizeAndValue) {
    const auto expected = tablesInFile(WVCODEC_TABLES_FILE);
    const auto compiled = compiledTables();
    // The size check is what catches a compiled table absent from the text, since the loop below
    // walks only the text's names.
    EXPECT_EQ(expected.size(), 53u);
    EXPECT_EQ(compiled.size(), expected.size());
    for (const auto& [name, shape] : expected) {
        const auto it = compiled.find(name);
        ASSERT_NE(it, compiled.end()) << name;
        EXPECT_EQ(it->second.rows, shape.rows) << name;
        EXPECT_EQ(it->second.cols, shape.cols) << name;
        ASSERT_EQ(it->second.values.size(), shape.values.size()) << name;
        // Values are compared with exact equality: each compiled double must equal the one stod
        // parses from the text.
        EXPECT_EQ(it->second.values, shape.values) << name;
    }
}

TEST(CodecTables, IndexMapsAreInversePermutations) {
    // kImap1 must undo kMap1 over its 8 entries and kImap2 undo kMap2 over 16; a duplicate in
    // either map makes some i fail.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(kImap1[kMap1[i]], i);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(kImap2[kMap2[i]], i);
}

}  // namespace
}  // namespace jov::codec::tables
