// The login dialog's rules without a window: the field checks, the own LAN address, connecting,
// the login command, the answers 2025/2031/2032/2033 with their retry questions, and the
// time-out of timer 0 that is never reset. Both shells drive it: the window client from its
// login dialog, the headless client from its options.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/session/client_core.h"

namespace jov::client {

// The server link as the login dialog uses it: connecting is asynchronous, and the shell
// reports its result with LoginSequence::connectFinished.
class LoginLink {
  public:
    virtual ~LoginLink() = default;
    virtual void open(std::string_view serverAddress, uint16_t port) = 0;
    virtual void close() = 0;
};

struct LoginFields {
    int64_t userNumber = 0;  // 1 to 99999999
    std::string password;    // GBK, at most 10 bytes
    std::string serverAddress;
};

enum class LoginEnd { Ok, Cancel };

class LoginSequence {
  public:
    enum class State { Editing, Connecting, Waiting, Ended };

    // `localAddresses`: the machine's IPv4 addresses in dotted form (the shell's answer to the
    // host-name lookup); `serverPort`: 7000 unless a setting says otherwise.
    LoginSequence(ClientCore& core, LoginLink& link,
                  std::function<std::vector<std::string>()> localAddresses,
                  uint16_t serverPort = 7000);

    // "登录". False when the fields fail their checks (the platform's message was shown and
    // the fields are to be shown as number 0 and an empty password) or nothing can be done now.
    bool press(const LoginFields& fields);
    // "退出".
    void cancel() { end(LoginEnd::Cancel); }
    void connectFinished(bool connected);
    // A notice of the link posted to the login dialog (2025, 2031, 2032, 2033).
    void onNotice(LinkNotice notice);
    // Timer 0 (1000 ms).
    void onTimer();

    State state() const { return state_; }
    std::optional<LoginEnd> result() const { return result_; }
    // Called once when the dialog ends.
    void setOnEnd(std::function<void(LoginEnd)> onEnd) { onEnd_ = std::move(onEnd); }
    int timeoutCounter() const { return counter_; }

  private:
    void askRetry(std::string_view questionUtf8);
    void end(LoginEnd how);

    ClientCore& core_;
    LoginLink& link_;
    std::function<std::vector<std::string>()> localAddresses_;
    uint16_t serverPort_;
    State state_ = State::Editing;
    std::optional<LoginEnd> result_;
    std::function<void(LoginEnd)> onEnd_;
    LoginFields pending_;
    int counter_ = 0;
};

// The own LAN address by the login rule: the last address that begins with "192", or empty.
std::string ownLanAddress(const std::vector<std::string>& addresses);

// Whether the machine's network address is unusable for a login ("检测IP地址有误"): it has no
// address apart from loopback (`addresses` leaves the loopback interface out; a host name
// resolving to 127.0.1.1 is normal here), unless the server itself is on loopback.
bool localAddressUnusable(const std::vector<std::string>& addresses,
                          std::string_view serverAddress);
// A server address that names this machine's loopback: 127.x.x.x, "localhost", "::1".
bool isLoopbackServer(std::string_view serverAddress);

}  // namespace jov::client
