// The recording's on and off.
#include "client/link/recording_switch.h"

#include <memory>

namespace jov::client::link {

RecordingSwitch::RecordingSwitch(Recorder& recorder, std::string folder, Post post, Changed changed)
    : recorder_(recorder),
      folder_(std::move(folder)),
      post_(std::move(post)),
      changed_(std::move(changed)) {}

RecordingSwitch::~RecordingSwitch() {
    *alive_ = false;
    if (recording_) recorder_.closeLocalRecord();
}

void RecordingSwitch::setWanted(bool wanted) {
    wanted_ = wanted;
    update();
}

void RecordingSwitch::setMeetingMedia(bool running) {
    media_ = running;
    update();
}

void RecordingSwitch::update() {
    const bool want = wanted_ && media_;
    // Repeated calls that change nothing make no recorder call and no changed_ call.
    if (want == recording_) return;
    if (want) {
        std::weak_ptr<bool> alive = alive_;
        // The handler runs on the recorder's thread and only posts. The posted call touches this
        // only while the switch is still alive.
        recording_ = recorder_.openLocalRecord(folder_, [this, alive](int) {
            post_([this, alive] {
                if (const auto live = alive.lock(); live && *live) stoppedByItself();
            });
        });
        // When opening fails, recording_ stays false and the window is not told.
        if (!recording_) return;
    } else {
        recorder_.closeLocalRecord();
        recording_ = false;
    }
    if (changed_) changed_(recording_);
}

void RecordingSwitch::stoppedByItself() {
    // A report queued before the user turned recording off is ignored. Clearing wanted_ keeps the
    // next media start from reopening the recording.
    if (!recording_) return;
    wanted_ = false;
    update();
}

}  // namespace jov::client::link
