// The library itself, loaded by path like a host program would: exactly its fifteen exports,
// the virtual devices in its lists, a meeting started and stopped, and an unload that leaves no
// thread behind (the sanitizer build checks that everything was freed).
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>
#include <stdlib.h>

#include <set>
#include <string>

#include "speech/tests/test_support.h"
#include "wvaudio.h"

namespace {

// The dynamic symbols a loaded library defines, read from its dynamic section.
std::set<std::string> definedSymbols(void* handle) {
    link_map* map = nullptr;
    dlinfo(handle, RTLD_DI_LINKMAP, &map);
    const ElfW(Sym)* symbols = nullptr;
    const char* names = nullptr;
    const ElfW(Word)* hash = nullptr;
    for (const ElfW(Dyn)* d = map->l_ld; d->d_tag != DT_NULL; ++d) {
        if (d->d_tag == DT_SYMTAB) symbols = reinterpret_cast<const ElfW(Sym)*>(d->d_un.d_ptr);
        if (d->d_tag == DT_STRTAB) names = reinterpret_cast<const char*>(d->d_un.d_ptr);
        if (d->d_tag == DT_GNU_HASH) hash = reinterpret_cast<const ElfW(Word)*>(d->d_un.d_ptr);
    }
    std::set<std::string> found;
    if (!symbols || !names || !hash) return found;
    // Walk the GNU hash table's buckets and chains to count the symbols.
    const ElfW(Word) buckets = hash[0], offset = hash[1], bloomWords = hash[2];
    const auto* bucket = reinterpret_cast<const ElfW(Word)*>(
        reinterpret_cast<const ElfW(Addr)*>(hash + 4) + bloomWords);
    const ElfW(Word)* chain = bucket + buckets;
    for (ElfW(Word) b = 0; b < buckets; ++b) {
        for (ElfW(Word) i = bucket[b]; i != 0; ++i) {
            const ElfW(Sym)& s = symbols[i];
            if (s.st_shndx != SHN_UNDEF && ELF64_ST_BIND(s.st_info) != STB_LOCAL) {
                found.insert(names + s.st_name);
            }
            if (chain[i - offset] & 1) break;
        }
    }
    return found;
}

TEST(AudioLibrary, ExportsExactlyItsFunctionsAndRunsAMeetingFromLoadToUnload) {
    ::setenv("JOV_AUDIO_INPUT", "null", 1);
    ::setenv("JOV_AUDIO_OUTPUT", "null", 1);
    void* library = ::dlopen(JOV_WVAUDIO, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(library) << ::dlerror();
    std::set<std::string> exports;
    for (const auto& name : definedSymbols(library)) {
        if (name.rfind("WvAudio_", 0) == 0) exports.insert(name);
    }
    const std::set<std::string> expected{
        "WvAudio_GetCaptureDevices", "WvAudio_SetCaptureDevice", "WvAudio_GetCapDevice",
        "WvAudio_GetPlayDevices",    "WvAudio_GetPlayDevice",    "WvAudio_SetPlayDevice",
        "WvAudio_GetLastErr",        "WvAudio_SetSilence",       "WvAudio_MuteCapture",
        "WvAudio_MutePlay",          "WvAudio_MettingStart",     "WvAudio_MettingStop",
        "WvAudio_AddSession",        "WvAudio_RemoveSession",    "WvAudio_Flow"};
    EXPECT_EQ(exports, expected);
    for (const auto& name : definedSymbols(library)) {
        EXPECT_TRUE(name.rfind("WvAudio_", 0) == 0 || name.rfind("_", 0) == 0) << name;
    }

    auto getCount = reinterpret_cast<decltype(&WvAudio_GetCaptureDevices)>(
        ::dlsym(library, "WvAudio_GetCaptureDevices"));
    auto getName =
        reinterpret_cast<decltype(&WvAudio_GetCapDevice)>(::dlsym(library, "WvAudio_GetCapDevice"));
    auto start =
        reinterpret_cast<decltype(&WvAudio_MettingStart)>(::dlsym(library, "WvAudio_MettingStart"));
    auto add =
        reinterpret_cast<decltype(&WvAudio_AddSession)>(::dlsym(library, "WvAudio_AddSession"));
    auto lastError =
        reinterpret_cast<decltype(&WvAudio_GetLastErr)>(::dlsym(library, "WvAudio_GetLastErr"));
    ASSERT_TRUE(getCount && getName && start && add && lastError);
    short count = 0;
    EXPECT_EQ(getCount(&count), 1);
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(getName(0), "JOV_AUDIO_INPUT=null");
    EXPECT_STREQ(getName(1), "");
    EXPECT_EQ(lastError(), 1u);
    jov::speech::testing::LoopbackSocket socket, peer;
    ASSERT_EQ(start(1, static_cast<unsigned>(socket.fd())), 1);
    EXPECT_EQ(add(2, htonl(INADDR_LOOPBACK), peer.port(), static_cast<unsigned>(socket.fd())), 1);
    // Unloaded while the meeting runs: the engine ends it and joins every thread first.
    EXPECT_EQ(::dlclose(library), 0);
}

}  // namespace
