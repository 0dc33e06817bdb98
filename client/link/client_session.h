// The client's session on Qt: the core with the server link, the timers, the media sockets and
// the login sequence wired together, as both shells need them. The shell gives its views,
// prompts, dialogs and engines, starts the login, and opens the conference window once the login
// has ended with OK. Link notices are posted (delivered after the current event) to the current
// notification window: the login sequence, then whatever the shell names (the unread-message
// notice while it is open), then the conference window, which ignores them.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/link/media_socket_set.h"
#include "client/link/server_link.h"
#include "client/link/timer_set.h"
#include "client/session/client_core.h"
#include "client/session/login_sequence.h"

namespace jov::client::link {

struct SessionSettings {
    uint16_t tcpPort = protocol::kServerTcpPort;
    uint16_t udpPort = protocol::kServerUdpPort;
    MediaPortRange mediaPorts;
    double timerScale = 1.0;  // every timer's period is multiplied by it
    int connectTimeoutMs = 20000;
};

// What the shell brings.
struct ShellParts {
    ConferenceView& view;
    Prompts& prompts;
    SideDialogs& dialogs;
    MediaEngines& engines;
    Clock& clock;
    MediaSocketSet& sockets;
};

// The machine's IPv4 addresses apart from loopback, dotted.
std::vector<std::string> localIpv4Addresses();

class ClientSession : private NotificationWindow, private ProgramControl {
  public:
    ClientSession(const ShellParts& shell, const SessionSettings& settings);
    ~ClientSession() override;
    ClientSession(const ClientSession&) = delete;
    ClientSession& operator=(const ClientSession&) = delete;

    ClientCore& core() { return core_; }
    LoginSequence& login() { return login_; }
    ServerLink& link() { return link_; }
    TimerSet& timers() { return timers_; }
    const SessionSettings& settings() const { return settings_; }

    // The shell hears here how the login ended (OK: open the conference window).
    void setOnLoginEnd(std::function<void(LoginEnd)> onLoginEnd) {
        onLoginEnd_ = std::move(onLoginEnd);
    }
    // The end of the program (after the teardown, or a cancelled login).
    void setOnEndProgram(std::function<void()> onEnd) { onEndProgram_ = std::move(onEnd); }
    // Called after every event the session handled (a block, a tick, a notice): shells that
    // report changes look at the core then.
    void setAfterEvent(std::function<void()> afterEvent) { afterEvent_ = std::move(afterEvent); }

    // The notification window for link notices from now on (nothing: the conference window).
    void setNotificationWindow(NotificationWindow* window) { target_ = window; }
    NotificationWindow* notificationWindow() const { return target_; }
    // The login as the application's top-level window: what is posted here reaches the login
    // sequence after the current event (the unread-message notice ends the login so).
    NotificationWindow& loginWindow() { return postedToLogin_; }

    // The conference window's start-up: the core's steps, then the 16 media sockets with their
    // announcement timers.
    void startConferenceWindow();
    bool conferenceWindowOpen() const { return core_.conferenceWindowOpen(); }

  private:
    // NotificationWindow: posts to the current target.
    void post(LinkNotice notice, int parameter) override;
    // ProgramControl.
    bool linkConnected() const override { return link_.connected(); }
    void closeLink() override { link_.close(); }
    void endProgram() override;

    void onTick(int timer);
    void afterEvent();

    // Forwards notices to the login sequence while it is the notification window.
    struct LoginWindow : NotificationWindow {
        explicit LoginWindow(LoginSequence& login) : login(login) {}
        void post(LinkNotice notice, int) override { login.onNotice(notice); }
        LoginSequence& login;
    };

    QObject context_;
    SessionSettings settings_;
    ShellParts shell_;
    ServerLink link_;
    TimerSet timers_;
    ClientCore core_;
    LoginSequence login_;
    LoginWindow loginWindow_{login_};
    NotificationWindow* target_ = &loginWindow_;
    // Posts to the login window: handled after the current event.
    struct PostedToLogin : NotificationWindow {
        explicit PostedToLogin(ClientSession& session) : session(session) {}
        void post(LinkNotice notice, int parameter) override;
        ClientSession& session;
    };
    PostedToLogin postedToLogin_{*this};
    bool conferenceStarted_ = false;
    bool ended_ = false;
    std::function<void(LoginEnd)> onLoginEnd_;
    std::function<void()> onEndProgram_;
    std::function<void()> afterEvent_;
};

}  // namespace jov::client::link
