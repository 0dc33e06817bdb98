// Reading INI profile text as the skin files use it.
#include <gtest/gtest.h>

#include <string>

#include "client/workspace/ui/ini_file.h"

namespace jov::client {
namespace {

struct Case {
    const char* name;
    std::string text;
    const char* section;
    const char* key;
    std::string expected;
};

// The cut cases work by length: 300 x's come back as 255, while 254 x's followed by a two-byte
// character would need 256 bytes, so the whole character is dropped and 254 remain. The
// repeated-sections case reads "a", not "c", because the first match in any [bmp] block is kept.
const Case kCases[] = {
    {"plain", "[skin]\nskin=blue\n", "skin", "skin", "blue"},
    {"CRLF, blanks and quotes", "[bmp]\r\n  groundbmp =  \"bg 1.bmp\"  \r\n", "bmp", "groundbmp",
     "bg 1.bmp"},
    {"names ignore ASCII case", "[BMP]\nGroundBmp=x.bmp\n", "bmp", "groundbmp", "x.bmp"},
    {"first entry wins across repeated sections",
     "[bmp]\nbutton=a\n[other]\nbutton=b\n[bmp]\nbutton=c\n", "bmp", "button", "a"},
    {"key in another section", "[other]\nbutton=a\n", "bmp", "button", "error"},
    {"key before any section", "button=a\n[bmp]\n", "bmp", "button", "error"},
    {"comment lines", "[bmp]\n;button=a\n#button=b\nbutton=c\n", "bmp", "button", "c"},
    {"empty value is a value", "[bmp]\narrow=\n", "bmp", "arrow", ""},
    {"GBK bytes kept", "[skin]\nskin=\xC0\xB6\xC9\xAB\n", "skin", "skin", "\xC0\xB6\xC9\xAB"},
    {"UTF-8 mark skipped", "\xEF\xBB\xBF[skin]\nskin=a\n", "skin", "skin", "a"},
    {"unclosed section header ends the section", "[bmp]\n[broken\nbutton=a\n", "bmp", "button",
     "error"},
    {"no trailing newline", "[bmp]\nslider1=s.bmp", "bmp", "slider1", "s.bmp"},
    {"value cut to 255 bytes", "[bmp]\nbutton=" + std::string(300, 'x') + "\n", "bmp", "button",
     std::string(255, 'x')},
    {"cut keeps GBK characters whole", "[bmp]\nbutton=" + std::string(254, 'x') + "\xC0\xB6\n",
     "bmp", "button", std::string(254, 'x')},
};

// All cases share one assertion, so the case name is streamed in to tell failures apart.
TEST(IniFile, ReadsValuesAsTheProfileReaderDoes) {
    for (const Case& c : kCases) {
        EXPECT_EQ(IniFile::parse(c.text).value(c.section, c.key, "error"), c.expected) << c.name;
    }
}

// load returns an optional, and an unreadable path gives no value at all.
TEST(IniFile, AFileThatCannotBeReadIsNothing) {
    EXPECT_FALSE(IniFile::load("/nonexistent/skin.ini").has_value());
}

}  // namespace
}  // namespace jov::client
