// iconv-backed conversion; one conversion descriptor per call keeps it thread-safe.
#include "platform/text/gbk.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <stdexcept>

namespace jov::text {
namespace {

class Converter {
  public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
        }
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts all of `in`; on a byte sequence it cannot take, appends `replacement` and skips
    // `skip(bytes left)` input bytes.
    template <typename Skip>
    std::string convert(std::string_view in, std::string_view replacement, Skip skip) {
        std::string out;
        out.reserve(in.size() * 2);
        char* inPtr = const_cast<char*>(in.data());
        size_t inLeft = in.size();
        std::array<char, 512> chunk;
        while (inLeft > 0) {
            char* outPtr = chunk.data();
            size_t outLeft = chunk.size();
            size_t rc = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
            out.append(chunk.data(), chunk.size() - outLeft);
            if (rc != static_cast<size_t>(-1)) continue;
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL (cut at the end): replace and step over the bad bytes.
            out.append(replacement);
            size_t n = std::min(inLeft, skip(std::string_view(inPtr, inLeft)));
            inPtr += n;
            inLeft -= n;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

  private:
    iconv_t cd_;
};

size_t utf8SequenceLength(std::string_view rest) {
    unsigned char lead = static_cast<unsigned char>(rest[0]);
    size_t n = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // Skip the whole character when it is well formed, otherwise one byte.
    for (size_t i = 1; i < n; ++i) {
        if (i >= rest.size() || (static_cast<unsigned char>(rest[i]) & 0xC0) != 0x80) return 1;
    }
    return n;
}

}  // namespace

std::string gbkToUtf8(std::string_view gbk) {
    Converter c("UTF-8", "GBK");
    return c.convert(gbk, "\xEF\xBF\xBD", [](std::string_view) { return size_t{1}; });
}

std::string utf8ToGbk(std::string_view utf8) {
    Converter c("GBK", "UTF-8");
    return c.convert(utf8, "?", utf8SequenceLength);
}

}  // namespace jov::text
