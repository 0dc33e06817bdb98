// The screen-sharing component (scrgrab: WvCapture_init, WvCapture_AddPoint,
// WvCapture_RemovePoint, WvCapture_StartSend) as the client calls it, and its null form, used
// where the component is missing or the shell has no windows for it (the headless client).
#pragma once

#include <cstdint>
#include <string_view>

namespace jov::client::link {

class ScreenSharing {
  public:
    virtual ~ScreenSharing() = default;

    // Once, at the conference window's start-up: the own ID, the component's port and the
    // server's address text.
    virtual void start(uint32_t ownId, int port, std::string_view serverAddress) = 0;
    // A member to share with: his ID, IP address text, screen-sharing port, name, and the
    // corner of his video pane in the conference window.
    virtual void addMember(uint32_t memberId, std::string_view ip, int port, std::string_view name,
                           int x, int y) = 0;
    virtual void removeMember(uint32_t memberId) = 0;
    // Starts sharing the user's screen with the members added.
    virtual void startSending() = 0;
};

class NullScreenSharing final : public ScreenSharing {
  public:
    void start(uint32_t, int, std::string_view) override {}
    void addMember(uint32_t, std::string_view, int, std::string_view, int, int) override {}
    void removeMember(uint32_t) override {}
    void startSending() override {}
};

}  // namespace jov::client::link
