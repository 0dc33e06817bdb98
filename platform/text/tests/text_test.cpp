// GBK conversion and the byte-counted field rules, with Chinese text (two bytes per character).
#include <gtest/gtest.h>

#include "platform/text/fields.h"
#include "platform/text/gbk.h"

namespace jov::text {
namespace {

// "王小明" in GBK: three characters, six bytes.
const std::string kWangGbk = "\xCD\xF5\xD0\xA1\xC3\xF7";
const std::string kWangUtf8 = "王小明";

TEST(Gbk, ConvertsBothWays) {
    EXPECT_EQ(utf8ToGbk(kWangUtf8), kWangGbk);
    EXPECT_EQ(gbkToUtf8(kWangGbk), kWangUtf8);
    EXPECT_EQ(gbkToUtf8(utf8ToGbk("系统消息：A1 ok")), "系统消息：A1 ok");
    EXPECT_EQ(utf8ToGbk(""), "");
}

TEST(Gbk, BadInputIsReplacedNotFatal) {
    // A lone lead byte at the end, an invalid pair and a character GBK does not have.
    EXPECT_EQ(gbkToUtf8("ab\xCD"), "ab\xEF\xBF\xBD");
    EXPECT_EQ(gbkToUtf8("\xFF"
                        "a"),
              "\xEF\xBF\xBD"
              "a");
    EXPECT_EQ(utf8ToGbk("a\xF0\x9F\x98\x80"
                        "b"),
              "a?b");  // an emoji
    EXPECT_EQ(utf8ToGbk("a\xC3"
                        "b"),
              "a?b");  // cut UTF-8 sequence
}

TEST(Fields, JustifyCountsBytesAndNeverCuts) {
    struct Case {
        std::string value;
        size_t width;
        std::string right, left;
    };
    const Case cases[] = {
        {"10003", 8, "   10003", "10003   "},
        {kWangGbk, 10, "    " + kWangGbk, kWangGbk + "    "},
        {"123456789", 8, "123456789", "123456789"},
        {"", 3, "   ", "   "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rightJustify(c.value, c.width), c.right);
        EXPECT_EQ(leftJustify(c.value, c.width), c.left);
        EXPECT_EQ(rightJustify(c.value, c.width),
                  formatPrintf("%*s", static_cast<int>(c.width), c.value.c_str()));
    }
    EXPECT_EQ(formatNumber(1, 2), " 1");
    EXPECT_EQ(formatNumber(123, 2), "123");
    EXPECT_EQ(formatPrintf("11/%8d/%10s/%15sv1.1", 10003, "pw", "").size(), 42u);
}

TEST(Fields, CutNeverSplitsADoubleByteCharacter) {
    const std::string mixed = "A" + kWangGbk;  // A, then three two-byte characters
    EXPECT_EQ(cutToBytes(mixed, 0), "");
    EXPECT_EQ(cutToBytes(mixed, 1), "A");
    EXPECT_EQ(cutToBytes(mixed, 2), "A");
    EXPECT_EQ(cutToBytes(mixed, 3), "A" + kWangGbk.substr(0, 2));
    EXPECT_EQ(cutToBytes(mixed, 6), "A" + kWangGbk.substr(0, 4));
    EXPECT_EQ(cutToBytes(mixed, 100), mixed);
    EXPECT_EQ(cutToBytes("ab\xCD", 3), "ab\xCD");  // a lone lead byte at the end counts as one
}

TEST(Fields, TrimsAndComparesIdsAsTheProtocolDoes) {
    EXPECT_EQ(trimLeadingSpaces("   10003 "), "10003 ");
    EXPECT_EQ(trimTrailingSpaces("   10003 "), "   10003");
    EXPECT_EQ(trimSpaces("    "), "");
    EXPECT_TRUE(sameId("   10003", "10003"));
    EXPECT_FALSE(sameId("   10003", "10003 "));
    EXPECT_TRUE(sameIdTrimmed("   10003", "10003 "));
}

TEST(Fields, DecimalConversionSkipsSpacesAndReadsNonNumbersAsZero) {
    struct Case {
        std::string_view text;
        int32_t value;
    };
    const Case cases[] = {{"   10003", 10003}, {" 2", 2},  {"ab", 0},  {"", 0},
                          {"12ab", 12},        {"-5", -5}, {" +7", 7}, {"99999999999", 2147483647}};
    for (const auto& c : cases) EXPECT_EQ(parseDecimal(c.text), c.value) << c.text;
    EXPECT_EQ(parseUserId("   10003"), 10003u);
    EXPECT_EQ(parseUserId("99999999"), 99999999u);
    EXPECT_EQ(parseUserId("x"), 0u);
}

}  // namespace
}  // namespace jov::text
