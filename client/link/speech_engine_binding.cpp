// wvspeech's exports in a table of function pointers, looked up by their exact names in a
// library opened with RTLD_LOCAL, so another engine's exports of the same name never interfere.
#include "client/link/speech_engine_binding.h"

#include "wvspeech.h"

namespace jov::client::link {

namespace {

// Every entry is null until bind() succeeds, and a table whose bind failed is never used by the
// code below.
struct SpeechExports {
    decltype(&OpenSpk) openSpk = nullptr;
    decltype(&CloseSpk) closeSpk = nullptr;
    decltype(&MuteSpk) muteSpk = nullptr;
    decltype(&OpenMic) openMic = nullptr;
    decltype(&CloseMic) closeMic = nullptr;
    decltype(&MuteMic) muteMic = nullptr;
    decltype(&AddEndPoint) addEndPoint = nullptr;
    decltype(&RemoveEnPoint) removeEnPoint = nullptr;
    decltype(&MoveAllEndPoint) moveAllEndPoint = nullptr;
    decltype(&Pause) pause = nullptr;
    decltype(&Mute) mute = nullptr;
    decltype(&SetSpkVolume) setSpkVolume = nullptr;
    decltype(&SetMicVolume) setMicVolume = nullptr;

    // The && chain stops at the first failed lookup, so `problem` ends with what that lookup left
    // in it and the later entries stay null.
    bool bind(const EngineLibrary& library, std::string& problem) {
        return library.bind(openSpk, "OpenSpk", problem) &&
               library.bind(closeSpk, "CloseSpk", problem) &&
               library.bind(muteSpk, "MuteSpk", problem) &&
               library.bind(openMic, "OpenMic", problem) &&
               library.bind(closeMic, "CloseMic", problem) &&
               library.bind(muteMic, "MuteMic", problem) &&
               library.bind(addEndPoint, "AddEndPoint", problem) &&
               library.bind(removeEnPoint, "RemoveEnPoint", problem) &&
               library.bind(moveAllEndPoint, "MoveAllEndPoint", problem) &&
               library.bind(pause, "Pause", problem) && library.bind(mute, "Mute", problem) &&
               library.bind(setSpkVolume, "SetSpkVolume", problem) &&
               library.bind(setMicVolume, "SetMicVolume", problem);
    }
};

class SpeechEngineLibrary final : public SpeechEngine {
  public:
    SpeechEngineLibrary(EngineLibrary library, const SpeechExports& exports)
        : library_(std::move(library)), exports_(exports) {}

    // Each of the engine's int results counts as success when it is non-zero. For example, OpenSpk
    // returning 0 for an already open speaker gives false.
    bool openSpeaker(unsigned device) override { return exports_.openSpk(device) != 0; }
    void closeSpeaker() override { exports_.closeSpk(); }
    // Flags cross the library boundary as 1 or 0, not as C++ bools.
    void muteSpeaker(bool muted) override { exports_.muteSpk(muted ? 1 : 0); }
    bool openMicrophone(unsigned device, uint32_t sourceId, JovWindow* levels) override {
        return exports_.openMic(device, sourceId, levels) != 0;
    }
    void closeMicrophone() override { exports_.closeMic(); }
    void muteMicrophone(bool muted) override { exports_.muteMic(muted ? 1 : 0); }
    bool addEndpoint(uint32_t key, uint32_t address, unsigned port, unsigned socket,
                     JovWindow* levels) override {
        return exports_.addEndPoint(key, address, port, socket, levels) != 0;
    }
    bool removeEndpoint(uint32_t key) override { return exports_.removeEnPoint(key) != 0; }
    // The call goes to the export as the library spells it, MoveAllEndPoint, in the same way that
    // removeEndpoint goes to RemoveEnPoint.
    void removeAllEndpoints() override { exports_.moveAllEndPoint(); }
    void pause(uint32_t key, bool paused) override { exports_.pause(key, paused ? 1 : 0); }
    void mute(uint32_t key, bool muted) override { exports_.mute(key, muted ? 1 : 0); }
    void setSpeakerVolume(unsigned percent) override { exports_.setSpkVolume(percent); }
    void setMicrophoneVolume(unsigned percent) override { exports_.setMicVolume(percent); }

  private:
    EngineLibrary library_;  // closed last: the table points into it
    SpeechExports exports_;
};

}  // namespace

// This returns null with `problem` set and reports nothing, for a caller that handles the failure
// itself. bindSpeechEngine below adds the report and the null form.
std::unique_ptr<SpeechEngine> loadSpeechEngine(std::string& problem, std::string_view fileName) {
    // Never unloaded, as every engine (see Unloading).
    std::optional<EngineLibrary> library = EngineLibrary::open(fileName, problem, Unloading::Never);
    if (!library) return nullptr;
    SpeechExports exports;
    // A missing export fails the whole engine, and no partly bound engine is returned.
    if (!exports.bind(*library, problem)) return nullptr;
    return std::make_unique<SpeechEngineLibrary>(std::move(*library), exports);
}

// This never returns null. Any failure gives the null engine after one report, and an empty
// `report` makes the fallback silent.
std::unique_ptr<SpeechEngine> bindSpeechEngine(const ProblemReport& report,
                                               std::string_view fileName) {
    std::string problem;
    if (auto engine = loadSpeechEngine(problem, fileName)) return engine;
    if (report) report("speech engine off: " + problem);
    return std::make_unique<NullSpeechEngine>();
}

}  // namespace jov::client::link
