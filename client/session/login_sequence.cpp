// The login dialog's rules.
#include "client/session/login_sequence.h"

#include "client/session/protocol/protocol.h"
#include "client/workspace/texts.h"

namespace jov::client {

namespace {

// The inclusive range press accepts for the user number: 0, negatives and 100000000 all get the
// range message and leave the dialog editable.
constexpr int64_t kLowestNumber = 1;
constexpr int64_t kHighestNumber = 99999999;
constexpr size_t kPasswordLimit = 10;
// onTimer tests the counter before raising it, so it ticks from 0 up to 31 and the tick after
// that, the 32nd at 1000 ms each, ends the login.
constexpr int kTimeoutTicks = 30;
constexpr std::string_view kCaptionJov = "JOV";

// The field checks' own messages (the platform's, in the client's language).
constexpr std::string_view kNumberOutOfRange = "请输入一个介于 1 和 99999999 之间的整数。";
constexpr std::string_view kPasswordTooLong = "请输入不超过 10 个字符。";

constexpr std::string_view kBadLocalAddress = "检测IP地址有误，请重新启动JOV";
constexpr std::string_view kConnectFailed = "连接到服务器有误，请检查您的服务器地址，继续尝试吗?";
constexpr std::string_view kWrongIdOrPassword = "用户ID或密码有误，继续尝试吗?";
constexpr std::string_view kIdInUse = "本ID号正在使用中，继续尝试吗?";
constexpr std::string_view kTimedOut = "连接超时，请稍侯再连";

}  // namespace

std::string ownLanAddress(const std::vector<std::string>& addresses) {
    std::string chosen;
    for (const auto& address : addresses) {
        if (address.starts_with("192")) chosen = address;
    }
    return chosen;
}

bool isLoopbackServer(std::string_view serverAddress) {
    return serverAddress.starts_with("127.") || serverAddress == "localhost" ||
           serverAddress == "::1";
}

bool localAddressUnusable(const std::vector<std::string>& addresses,
                          std::string_view serverAddress) {
    // Only an empty list blocks a login. A list with no "192" address still passes, and
    // ownLanAddress then gives an empty address to setLogin.
    return addresses.empty() && !isLoopbackServer(serverAddress);
}

LoginSequence::LoginSequence(ClientCore& core, LoginLink& link,
                             std::function<std::vector<std::string>()> localAddresses,
                             uint16_t serverPort)
    : core_(core),
      link_(link),
      localAddresses_(std::move(localAddresses)),
      serverPort_(serverPort) {}

// The number and password failures leave the state Editing so the user can correct and press
// again, while an unusable local address ends the whole dialog as Cancel. The password limit
// counts bytes, so each two-byte GBK character counts twice. Only a pass stores the fields in
// pending_ for connectFinished and opens the link; the true result means connecting started, not
// that it succeeded.
bool LoginSequence::press(const LoginFields& fields) {
    if (state_ != State::Editing) return false;
    Prompts& prompts = core_.outside().prompts;
    if (fields.userNumber < kLowestNumber || fields.userNumber > kHighestNumber) {
        prompts.tell(gbk(kNumberOutOfRange));
        return false;
    }
    if (fields.password.size() > kPasswordLimit) {
        prompts.tell(gbk(kPasswordTooLong));
        return false;
    }
    const std::vector<std::string> addresses = localAddresses_();
    if (localAddressUnusable(addresses, fields.serverAddress)) {
        prompts.tell(gbk(kBadLocalAddress));
        end(LoginEnd::Cancel);
        return false;
    }
    core_.setLogin(static_cast<int32_t>(fields.userNumber), fields.serverAddress,
                   ownLanAddress(addresses));
    pending_ = fields;
    state_ = State::Connecting;
    link_.open(fields.serverAddress, serverPort_);
    return true;
}

// Ignored outside Connecting, so a report that arrives after a cancel or a retry does nothing.
// Success sends the login with pending_ and the LAN address that press stored through setLogin,
// then starts timer 0, which drives onTimer.
void LoginSequence::connectFinished(bool connected) {
    if (state_ != State::Connecting) return;
    if (!connected) {
        askRetry(kConnectFailed);
        return;
    }
    state_ = State::Waiting;
    sendCommand(core_.outside().server,
                protocol::login(static_cast<int32_t>(pending_.userNumber), pending_.password,
                                core_.session().ownLanAddress));
    core_.outside().timers.start(TimerId::Login, 1000);
}

void LoginSequence::onNotice(LinkNotice notice) {
    if (state_ == State::Ended) return;
    switch (notice) {
        case LinkNotice::LoginComplete:
            core_.outside().timers.stop(TimerId::Login);
            end(LoginEnd::Ok);
            break;
        case LinkNotice::WrongIdOrPassword:
            askRetry(kWrongIdOrPassword);
            break;
        case LinkNotice::IdInUse:
            askRetry(kIdInUse);
            break;
        case LinkNotice::UnreadMessagesFollow:
            // The notice dialog follows; it completes the login when it closes.
            core_.outside().timers.stop(TimerId::Login);
            break;
        case LinkNotice::RequestedMessageArrived:
            break;
    }
}

// counter_ is a member that no state change clears, so a retry after 20 ticks leaves only about 12
// more.
void LoginSequence::onTimer() {
    if (state_ == State::Ended) return;
    // Never reset: a second attempt goes on counting from where the first one stopped.
    if (counter_ > kTimeoutTicks) {
        core_.outside().timers.stop(TimerId::Login);
        core_.outside().prompts.tell(gbk(kTimedOut));
        end(LoginEnd::Cancel);
        return;
    }
    ++counter_;
}

// askYesNo blocks while the question is up, and onTimer may end the sequence meanwhile. Yes closes
// the link and returns to Editing so press works again; No ends as Cancel.
void LoginSequence::askRetry(std::string_view questionUtf8) {
    if (core_.outside().prompts.askYesNo(gbk(questionUtf8), kCaptionJov)) {
        if (state_ == State::Ended) return;  // the time-out ended it while the question was up
        link_.close();
        state_ = State::Editing;
    } else {
        end(LoginEnd::Cancel);
    }
}

// The guard makes end run once: result_ and onEnd_ are set and called a single time even when a
// cancel, a time-out and a No all arrive.
void LoginSequence::end(LoginEnd how) {
    if (state_ == State::Ended) return;
    state_ = State::Ended;
    result_ = how;
    core_.outside().timers.stop(TimerId::Login);
    if (onEnd_) onEnd_(how);
}

}  // namespace jov::client
