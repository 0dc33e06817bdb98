// The headless client's output.
#include "client/headless/console.h"

#include "platform/text/gbk.h"

namespace jov::headless {

std::string consoleText(std::string_view gbk) {
    std::string text = jov::text::gbkToUtf8(gbk);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    std::string out;
    for (size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '\r' || text[k] == '\n') {
            while (k + 1 < text.size() && (text[k + 1] == '\r' || text[k + 1] == '\n')) ++k;
            out += " / ";
        } else if (static_cast<unsigned char>(text[k]) < 0x20) {
            out += ' ';  // the \b of a message box, tabs
        } else {
            out += text[k];
        }
    }
    return out;
}

}  // namespace jov::headless
