// The library as a host sees it: the eleven exports by name, the virtual devices chosen through
// the environment, and unloading with devices open and members present, which must neither hang
// nor leave a thread behind.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>

#include "speech/tests/test_support.h"

namespace jov::speech {
namespace {

using testing::LoopbackSocket;

size_t threadCount() {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                             std::filesystem::directory_iterator()));
}

class Library {
public:
    Library() : handle_(::dlopen(JOV_WVSPEECH, RTLD_NOW | RTLD_LOCAL)) {}
    ~Library() {
        if (handle_) ::dlclose(handle_);
    }
    bool loaded() const { return handle_ != nullptr; }
    template <typename Function>
    Function* entry(const char* name) const {
        return reinterpret_cast<Function*>(::dlsym(handle_, name));
    }
    void unload() {
        ::dlclose(handle_);
        handle_ = nullptr;
    }

private:
    void* handle_;
};

TEST(SpeechLibrary, ExportsTheElevenEntriesByTheirNames) {
    Library library;
    ASSERT_TRUE(library.loaded()) << ::dlerror();
    for (const char* name : {"OpenSpk", "CloseSpk", "MuteSpk", "OpenMic", "CloseMic", "MuteMic",
                             "AddEndPoint", "RemoveEnPoint", "MoveAllEndPoint", "Pause", "Mute"}) {
        EXPECT_NE(library.entry<void>(name), nullptr) << name;
    }
    EXPECT_EQ(library.entry<void>("RemoveEndPoint"), nullptr);
}

TEST(SpeechLibrary, UnloadingWithDevicesOpenAndMembersPresentStopsEverything) {
    ::setenv("JOV_AUDIO_INPUT", "null", 1);
    ::setenv("JOV_AUDIO_OUTPUT", "null", 1);
    LoopbackSocket sockets[3];
    const size_t before = threadCount();
    for (int load = 0; load < 2; ++load) {
        Library library;
        ASSERT_TRUE(library.loaded()) << ::dlerror();
        auto openSpk = library.entry<int(unsigned)>("OpenSpk");
        auto openMic = library.entry<int(unsigned, uint32_t, JovWindow*)>("OpenMic");
        auto addEndPoint = library.entry<int(uint32_t, uint32_t, unsigned, unsigned, JovWindow*)>("AddEndPoint");
        auto removeEnPoint = library.entry<int(uint32_t)>("RemoveEnPoint");
        EXPECT_EQ(openSpk(0), 1);
        EXPECT_EQ(openSpk(0), 0);
        EXPECT_EQ(openMic(0, 10003, nullptr), 1);
        for (uint32_t k = 0; k < 3; ++k) {
            EXPECT_EQ(addEndPoint(20000 + k, testing::loopbackAddress(), 6100 + k,
                                  static_cast<unsigned>(sockets[k].fd()), nullptr), 1);
        }
        EXPECT_EQ(addEndPoint(20001, testing::loopbackAddress(), 6100, sockets[0].fd(), nullptr), 0);
        EXPECT_EQ(removeEnPoint(99), 0);
        EXPECT_GE(threadCount(), before + 5);  // microphone, speaker, three receive threads
        library.unload();
        EXPECT_EQ(threadCount(), before);
    }
}

TEST(SpeechLibrary, AnUnknownDeviceSettingFailsTheOpen) {
    ::setenv("JOV_AUDIO_OUTPUT", "loudspeaker", 1);
    ::setenv("JOV_AUDIO_INPUT", "wav:/nonexistent/mic.wav", 1);
    Library library;
    ASSERT_TRUE(library.loaded()) << ::dlerror();
    EXPECT_EQ(library.entry<int(unsigned)>("OpenSpk")(0), 0);
    EXPECT_EQ(library.entry<int(unsigned, uint32_t, JovWindow*)>("OpenMic")(0, 1, nullptr), 0);
    ::setenv("JOV_AUDIO_OUTPUT", "null", 1);
    EXPECT_EQ(library.entry<int(unsigned)>("OpenSpk")(0), 1);  // a failed open leaves it closed
}

}  // namespace
}  // namespace jov::speech
