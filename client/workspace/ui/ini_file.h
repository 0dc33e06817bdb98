// A small reader of INI profile files as the skin files use them: sections, keys compared
// without regard to ASCII case, the first entry winning, values as bytes (GBK stays GBK).
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jov::client {

class IniFile {
  public:
    // A value is kept to this many bytes, as the profile reader's 256-byte buffer does.
    static constexpr size_t kMaxValueBytes = 255;
    // Larger files are read up to this size.
    static constexpr size_t kMaxFileBytes = 1 << 20;

    static IniFile parse(std::string_view bytes);
    // Nothing when the file cannot be read.
    static std::optional<IniFile> load(const std::filesystem::path& path);

    // The value of `key` in `section`, or `fallback` when either is missing.
    std::string value(std::string_view section, std::string_view key,
                      std::string_view fallback) const;

  private:
    struct Entry {
        std::string section, key, value;
    };
    std::vector<Entry> entries_;
};

}  // namespace jov::client
