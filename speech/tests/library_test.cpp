// The library as a host sees it: the twelve exports by name, the virtual devices chosen through
// the environment, unloading with devices open and members present, which must neither hang
// nor leave a thread behind, and its log lines on standard error or to the host's handler.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/log/log.h"
#include "speech/include/wvspeech.h"
#include "speech/tests/test_support.h"

namespace jov::speech {
namespace {

using testing::LoopbackSocket;

// Each entry of /proc/self/task is one thread of this process, so the count shows whether threads
// the library started are gone again after it is unloaded.
size_t threadCount() {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                             std::filesystem::directory_iterator()));
}

// RTLD_NOW makes an unresolved symbol fail the load itself rather than a later call, and
// RTLD_LOCAL keeps the library's symbols out of lookups made for other loaded objects.
class Library {
  public:
    Library() : handle_(::dlopen(JOV_WVSPEECH, RTLD_NOW | RTLD_LOCAL)) {}
    ~Library() {
        if (handle_) ::dlclose(handle_);
    }
    bool loaded() const { return handle_ != nullptr; }
    template <typename Function>
    Function* entry(const char* name) const {
        // dlsym yields null for a name the library does not export, which is how the export checks
        // tell a missing name.
        return reinterpret_cast<Function*>(::dlsym(handle_, name));
    }
    void unload() {
        ::dlclose(handle_);
        // Clearing the handle keeps the destructor from closing the library a second time.
        handle_ = nullptr;
    }

  private:
    void* handle_;
};

TEST(SpeechLibrary, ExportsItsEntriesByTheirNames) {
    Library library;
    ASSERT_TRUE(library.loaded()) << ::dlerror();
    // The exported spelling is RemoveEnPoint; the spelling RemoveEndPoint is checked below to be
    // absent.
    for (const char* name : {"OpenSpk", "CloseSpk", "MuteSpk", "OpenMic", "CloseMic", "MuteMic",
                             "AddEndPoint", "RemoveEnPoint", "MoveAllEndPoint", "Pause", "Mute",
                             "SetSpkVolume", "SetMicVolume", "WvSpeech_SetLogHandler"}) {
        EXPECT_NE(library.entry<void>(name), nullptr) << name;
    }
    EXPECT_EQ(library.entry<void>("RemoveEndPoint"), nullptr);
    // A name that every library would export collides in a program that loads two of them.
    EXPECT_EQ(library.entry<void>("SetLogHandler"), nullptr);
}

// No C++ exception can leave the library: every entry is noexcept for a C++ host.
static_assert(noexcept(OpenSpk(0)) && noexcept(CloseSpk()) && noexcept(MuteSpk(0)));
static_assert(noexcept(OpenMic(0, 0, nullptr)) && noexcept(CloseMic()) && noexcept(MuteMic(0)));
static_assert(noexcept(AddEndPoint(0, 0, 0, 0, nullptr)) && noexcept(RemoveEnPoint(0)) && noexcept(
    MoveAllEndPoint()) && noexcept(Pause(0, 0)) && noexcept(Mute(0, 0)));
static_assert(noexcept(SetSpkVolume(100)) && noexcept(SetMicVolume(100)));
static_assert(noexcept(WvSpeech_SetLogHandler(nullptr, nullptr)));

TEST(SpeechLibrary, UnloadingWithDevicesOpenAndMembersPresentStopsEverything) {
    ::setenv("JOV_AUDIO_INPUT", "null", 1);
    ::setenv("JOV_AUDIO_OUTPUT", "null", 1);
    // The sockets outlive both loads; only their descriptors are lent to AddEndPoint, so each load
    // can reuse them.
    LoopbackSocket sockets[3];
    // Taken before the first load, so both rounds must return to the same count.
    const size_t before = threadCount();
    // A second round shows that a load after an unload starts from a closed state: OpenSpk returns
    // 1 again rather than 0.
    for (int load = 0; load < 2; ++load) {
        Library library;
        ASSERT_TRUE(library.loaded()) << ::dlerror();
        auto openSpk = library.entry<int(unsigned)>("OpenSpk");
        auto openMic = library.entry<int(unsigned, uint32_t, JovWindow*)>("OpenMic");
        auto addEndPoint =
            library.entry<int(uint32_t, uint32_t, unsigned, unsigned, JovWindow*)>("AddEndPoint");
        auto removeEnPoint = library.entry<int(uint32_t)>("RemoveEnPoint");
        EXPECT_EQ(openSpk(0), 1);
        // Opening an already open speaker is refused with 0.
        EXPECT_EQ(openSpk(0), 0);
        EXPECT_EQ(openMic(0, 10003, nullptr), 1);
        for (uint32_t k = 0; k < 3; ++k) {
            // Members 20000, 20001 and 20002 get ports 6100, 6101 and 6102, each with its own
            // socket.
            EXPECT_EQ(addEndPoint(20000 + k, testing::loopbackAddress(), 6100 + k,
                                  static_cast<unsigned>(sockets[k].fd()), nullptr),
                      1);
        }
        // Member 20001 is already present, so adding it again fails even with another port and
        // socket.
        EXPECT_EQ(addEndPoint(20001, testing::loopbackAddress(), 6100, sockets[0].fd(), nullptr),
                  0);
        // Member 99 was never added, so removing it fails.
        EXPECT_EQ(removeEnPoint(99), 0);
        EXPECT_GE(threadCount(), before + 5);  // microphone, speaker, three receive threads
        // The library is unloaded without closing the devices or removing members; its own
        // teardown must join every thread, or the next line sees more threads than the baseline.
        library.unload();
        EXPECT_EQ(threadCount(), before);
    }
}

// "loudspeaker" is no known output setting and the input file does not exist, so both opens return
// 0.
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

// The host's log handler; its context pointer is the collector itself, and both the handler and
// the test's reads take the mutex.
struct CollectedLines {
    std::mutex mutex;
    std::vector<std::pair<int, std::string>> lines;
    static void handle(void* context, int level, const char* line) {
        auto* self = static_cast<CollectedLines*>(context);
        std::lock_guard lock(self->mutex);
        self->lines.emplace_back(level, line);
    }
};

TEST(SpeechLibrary, LogsToStandardErrorOrToTheHandlerTheHostSets) {
    ::setenv("JOV_AUDIO_OUTPUT", "loudspeaker", 1);
    Library library;
    ASSERT_TRUE(library.loaded()) << ::dlerror();
    const auto openSpk = library.entry<int(unsigned)>("OpenSpk");
    const auto setLogHandler =
        library.entry<void(WvSpeechLogHandler, void*)>("WvSpeech_SetLogHandler");

    ::testing::internal::CaptureStderr();
    // With no handler set, the failed open writes its message to standard error.
    EXPECT_EQ(openSpk(0), 0);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    // Only the prefix is fixed; the rest is the failure reason.
    ASSERT_TRUE(printed.starts_with("wvspeech: cannot open the speaker: ")) << printed;
    ASSERT_TRUE(printed.ends_with("\n"));

    CollectedLines collected;
    setLogHandler(&CollectedLines::handle, &collected);
    ::testing::internal::CaptureStderr();
    // With a handler set, the failure goes to the handler, so the captured standard error holds
    // only the test's own line.
    EXPECT_EQ(openSpk(0), 0);
    // The test program's own copy of the log is another: the library's handler is not its.
    logging::write(logging::Level::info, "the test's own line");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "the test's own line\n");
    {
        std::lock_guard lock(collected.mutex);
        ASSERT_EQ(collected.lines.size(), 1u);
        EXPECT_EQ(collected.lines[0].first, WVSPEECH_LOG_ERROR);
        // The handler receives the line without its trailing newline, which the standard error
        // form adds.
        EXPECT_EQ(collected.lines[0].second + "\n", printed);
    }

    // Clearing the handler sends lines back to standard error; the collector must still hold
    // exactly one line.
    setLogHandler(nullptr, nullptr);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(openSpk(0), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), printed);
    std::lock_guard lock(collected.mutex);
    EXPECT_EQ(collected.lines.size(), 1u);
    ::setenv("JOV_AUDIO_OUTPUT", "null", 1);
}

}  // namespace
}  // namespace jov::speech
