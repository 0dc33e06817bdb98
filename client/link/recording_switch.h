// When the meeting is recorded: while the user's recording setting is on and the meeting's
// media run. Turning either on begins a recording in the meeting-log folder, turning either
// off ends it; a recording that ends by itself (its file reached the cap) turns the setting
// off, so that it is not begun again behind the user's back. `changed` tells the window what
// to show; it runs on the thread that calls the switch (a stop the recorder reports from its
// own thread is handed over through `post`).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "client/link/recorder.h"

namespace jov::client::link {

class RecordingSwitch {
  public:
    // Runs a function later on the caller's thread (a Qt queued call in the client).
    using Post = std::function<void(std::function<void()>)>;
    using Changed = std::function<void(bool recording)>;

    RecordingSwitch(Recorder& recorder, std::string folder, Post post, Changed changed);
    ~RecordingSwitch();
    RecordingSwitch(const RecordingSwitch&) = delete;
    RecordingSwitch& operator=(const RecordingSwitch&) = delete;

    void setWanted(bool wanted);
    void setMeetingMedia(bool running);

    bool wanted() const { return wanted_; }
    bool recording() const { return recording_; }

  private:
    void update();
    void stoppedByItself();

    Recorder& recorder_;
    std::string folder_;
    Post post_;
    Changed changed_;
    bool wanted_ = false;
    bool media_ = false;
    bool recording_ = false;
    // Tells a queued stop report whether this switch still exists.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace jov::client::link
