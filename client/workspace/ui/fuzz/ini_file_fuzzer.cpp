// Fuzz target: INI profile text of any shape is read without failing, and lookups stay bounded.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "client/workspace/ui/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const jov::client::IniFile file = jov::client::IniFile::parse(bytes);
    for (const char* key : {"skin", "groundbmp", "button", "slider1", "slider2", "arrow"}) {
        const std::string value = file.value("bmp", key, "error");
        if (value.size() > jov::client::IniFile::kMaxValueBytes) {
            __builtin_trap();
        }
        (void)file.value("skin", key, "error");
    }
    return 0;
}
