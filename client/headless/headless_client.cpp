// The headless client: login, script, commands and dialogs around the shared session.
#include "client/headless/headless_client.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "client/dialogs/read_words.h"
#include "client/dialogs/send_words.h"
#include "client/headless/recording_report.h"
#include "client/session/protocol/protocol.h"
#include "platform/audio/wav_format.h"
#include "platform/text/fields.h"
#include "platform/text/gbk.h"

namespace jov::headless {

using client::LinkNotice;
using client::SkinButton;

namespace {

// Bound on a pending unterminated line from stdin, in bytes. Beyond it, the partial line is thrown
// away.
constexpr size_t kInputLineLimit = 64 * 1024;
// How long, in milliseconds, each stored-message request may wait for its answer before an error
// is printed.
constexpr int kNoticeAnswerWaitMs = 10000;

// Core fields are GBK and may be padded with spaces. This trims them and converts them for
// printing.
std::string utf8(std::string_view gbk) {
    return text::gbkToUtf8(text::trimSpaces(gbk));
}

// The opposite direction, for text sent to the core. No trimming is done.
std::string gbk(std::string_view utf8Text) {
    return text::utf8ToGbk(utf8Text);
}

client::link::SessionSettings settingsOf(const HeadlessOptions& o) {
    client::link::SessionSettings settings;
    settings.tcpPort = o.tcpPort;
    settings.udpPort = o.udpPort;
    settings.mediaPorts = o.mediaPorts;
    settings.timerScale = o.timerScale;
    return settings;
}

}  // namespace

// ---- the unread-message notice as the link's notification window

struct HeadlessClient::NoticeWindow : client::NotificationWindow {
    // Every notice except the arrival of a requested message is ignored. answered is set even when
    // no loop is running, so readUnreadNotices skips its wait if the answer came during
    // sendCommand.
    void post(LinkNotice notice, int) override {
        if (notice != LinkNotice::RequestedMessageArrived) return;
        answered = true;
        if (loop != nullptr) loop->quit();
    }
    QEventLoop* loop = nullptr;
    bool answered = false;
};

// ---- the message board's windows, without a window

// A read-message window: the core's rules with nothing to draw.
struct HeadlessClient::ReadWindow : client::ReadWordsView {
    // The ReadWindow itself serves as the view of the rules it owns.
    ReadWindow(size_t slot, const client::ReceivedWords& words, const client::ReadWords::Parts& p)
        : rules(slot, words, *this, p) {}
    // Destroying a window closes its rules. Erasing or replacing a readWindows_ entry is therefore
    // enough to close that message.
    ~ReadWindow() override { rules.close(); }
    void showHistory(std::string_view) override {}
    void showReplyMode(std::string_view, std::string_view) override {}
    void close() override {}
    client::ReadWords rules;
};

namespace {

// The leave-a-message dialog's view: nothing to draw.
struct SendWindow : client::SendWordsView {
    void showHistory(std::string_view) override {}
    void close() override {}
};

}  // namespace

// ---- life

HeadlessClient::HeadlessClient(const HeadlessOptions& options, Console& console)
    : options_(options),
      console_(console),
      view_(console),
      prompts_(console, options.answers),
      dialogs_(ConsoleDialogs::Hooks{
          [this] { requestArrived(true); }, [this] { requestArrived(false); },
          [this] { return std::exchange(pendingCreate_, std::nullopt); },
          [this](auto lines, auto own) { return chooseHost(lines, own); },
          [this](std::string_view id, std::string_view name) { sendMessage(id, name); },
          [this](size_t slot, const client::ReceivedWords& words) { readMessage(slot, words); },
          [this](auto notices) { readUnreadNotices(notices); }}),
      engines_(sockets_, console, options.videoOut),
      session_(client::link::ShellParts{view_, prompts_, dialogs_, engines_, clock_, sockets_},
               settingsOf(options)),
      chooseHost_(options.chooseHost),
      noticeWindow_(std::make_unique<NoticeWindow>()) {
    session_.setAfterEvent([this] { afterEvent(); });
    session_.setOnLoginEnd([this](client::LoginEnd how) { onLoginEnd(how); });
    // The exit status tells a requested quit apart from a session that ended on its own.
    session_.setOnEndProgram([this] { exit(quitting_ ? kQuit : kDisconnected); });
    engines_.setOnRefused([this](const std::string& why) { error("media: " + why); });
    engines_.setOnPost([this](uint32_t message, uintptr_t memberId) {
        // Posts that are not pane messages, and any post after exit, are dropped. afterEvent
        // reports the change a pane message caused.
        if (exited_ || !client::VideoPanes::isPaneMessage(message)) return;  // 2031 among them
        session_.core().panes().onPaneMessage(message, memberId);
        afterEvent();
    });
    // Speaking happens at most once, and only when a file was given in the options.
    engines_.setOnWired([this] {
        if (!options_.speak || spoken_) return;
        spoken_ = true;
        // After the current dispatch: the wiring of every entry comes first.
        QTimer::singleShot(0, &context_, [this] { speak(*options_.speak); });
    });
}

HeadlessClient::~HeadlessClient() = default;

// First the archive is opened, then stdin is hooked up. The login is pressed on the next turn of
// the event loop, after start returns.
void HeadlessClient::start(std::function<void(int)> onExit) {
    onExit_ = std::move(onExit);
    if (options_.dataDirectory) {
        const std::filesystem::path folder = std::filesystem::path(*options_.dataDirectory) / "log";
        std::error_code ignored;  // a folder that cannot be made shows as files not opening
        std::filesystem::create_directories(folder, ignored);
        session_.core().archive().open(folder);
        // Only a failure of the correspondents list is reported; start still continues.
        if (!session_.core().archive().correspondents().isOpen()) {
            error("message board: cannot open " + (folder / "wordslist").string());
        }
    }
    if (options_.commands) {
        input_ = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(input_.get(), &QSocketNotifier::activated, &context_, [this] {
            char buffer[4096];
            const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
            // End of input or a read error disables the notifier. The session keeps running on its
            // options alone.
            if (count <= 0) {
                input_->setEnabled(false);  // end of input: the options go on alone
                return;
            }
            inputBuffer_.append(buffer, static_cast<size_t>(count));
            // Only complete lines are run. A trailing partial line stays in inputBuffer_ for the
            // next read. Once the client has exited, the remaining lines are not run.
            for (size_t end; !exited_ && (end = inputBuffer_.find('\n')) != std::string::npos;) {
                const std::string line = inputBuffer_.substr(0, end);
                inputBuffer_.erase(0, end + 1);
                command(line);
            }
            // Checked only after the complete lines are taken, so it applies only to an
            // unterminated remainder. For example, 70000 bytes with no newline are dropped with an
            // error.
            if (inputBuffer_.size() > kInputLineLimit) {
                inputBuffer_.clear();
                error("input line too long: dropped");
            }
        });
    }
    QTimer::singleShot(0, &context_, [this] { pressLogin(); });
}

// Runs at most once. Input and devices stop first so the recording file is complete before it is
// analysed. onExit_ runs last, after "end N" is printed.
void HeadlessClient::exit(int status) {
    if (exited_) return;
    exited_ = true;
    if (input_) input_->setEnabled(false);
    engines_.closeDevices();
    engines_.flushVideoOut();
    if (options_.record) {
        std::string problem;
        const auto heard = audio::readWavFile(*options_.record, problem);
        console_.print(heard ? reportLine(describeRecording(
                                   heard->samples, static_cast<int>(heard->format.sampleRate)))
                             : "recording: " + problem);
    }
    console_.print("end " + std::to_string(status));
    if (onExit_) onExit_(status);
}

// ---- login

void HeadlessClient::pressLogin() {
    // Acts only while the login dialog is editing. Passwords are used in the order given, and once
    // they are exhausted the login is cancelled.
    if (exited_ || session_.login().state() != client::LoginSequence::State::Editing) return;
    if (passwordsTried_ >= options_.passwords.size()) {
        console_.print("login: no more passwords to try");
        session_.login().cancel();
        return;
    }
    // Post-incremented, so the printed try number counts from 1.
    const std::string& password = options_.passwords[passwordsTried_++];
    console_.print("login try " + std::to_string(passwordsTried_) + " as " +
                   std::to_string(options_.user));
    session_.login().press({options_.user, gbk(password), options_.server});
    afterEvent();
}

void HeadlessClient::onLoginEnd(client::LoginEnd how) {
    if (how == client::LoginEnd::Cancel) {
        console_.print("login-failed");
        exit(kLoginFailed);
        return;
    }
    // The login succeeded, so the session's own ID and name are printed and the conference window
    // starts.
    const auto& session = session_.core().session();
    console_.print("login " + utf8(session.ownId) + " " + utf8(session.ownName));
    // The core counts the capture drivers at its start-up.
    engines_.drawVideo(text::parseUserId(session.ownId));
    session_.startConferenceWindow();
}

// ---- after every event: report what changed, and go on with the script

void HeadlessClient::afterEvent() {
    // Until the conference window opens, afterEvent can only retry the login. After that, each
    // event prints the difference from the previous snapshot and moves the script on.
    if (exited_) return;
    if (!session_.conferenceWindowOpen()) {
        // A refused attempt left the dialog editing: the next password, as a user would type it.
        if (passwordsTried_ > 0 &&
            session_.login().state() == client::LoginSequence::State::Editing) {
            QTimer::singleShot(0, &context_, [this] { pressLogin(); });
        }
        return;
    }
    const Snapshot now = takeSnapshot(session_.core());
    for (const std::string& line : describeChanges(last_, now)) console_.print(line);
    last_ = now;
    runScript();
}

void HeadlessClient::runScript() {
    const Snapshot& s = last_;
    // Nothing runs before the snapshot is ready or once a quit has begun.
    if (!s.ready || quitting_) return;
    if (!scriptStarted_) {
        scriptStarted_ = true;
        if (options_.staySeconds) {
            // After staySeconds the meeting is left, unless the role is '4', and then the program
            // exits through userExit with quitting_ set.
            QTimer::singleShot(static_cast<int>(*options_.staySeconds * 1000), &context_, [this] {
                if (exited_) return;
                if (last_.role != '4') session_.core().pressButton(SkinButton::LeaveMeeting);
                quitting_ = true;
                session_.core().userExit();
            });
        }
        if (options_.createName) {
            create(*options_.createName,
                   options_.createIntroduction.value_or(*options_.createName));
        }
    }
    // Apply once the room is listed.
    if (options_.applyTo && view_.roomRowOf(*options_.applyTo)) {
        // The target is cleared before the apply runs, so it is tried exactly once even if the
        // apply fails.
        const std::string target = *std::exchange(options_.applyTo, std::nullopt);
        apply(target);
    }
    const auto isMember = [&](const std::string& id) {
        return std::any_of(s.members.begin(), s.members.end(),
                           [&](const Person& p) { return p.id == id; });
    };
    // Invitations go out only once every listed ID appears among the online users and the role is
    // '2'. All are sent in one press.
    if (!invited_ && s.role == '2' && !options_.invite.empty() &&
        std::all_of(options_.invite.begin(), options_.invite.end(),
                    [&](const std::string& id) { return view_.onlineRowOf(id).has_value(); })) {
        invited_ = true;
        invite(options_.invite);
    }
    if (!candidateNamed_ && options_.candidate && s.role == '2' && isMember(*options_.candidate)) {
        candidateNamed_ = true;
        selectMemberAndPress(*options_.candidate, SkinButton::CandidateHost);
    }
    // Each scripted chat line waits until the meeting has at least two members and every recipient
    // of every line is a member. Then all the lines are sent together, once.
    if (!chatted_ && !options_.chat.empty() && s.role != '4' && s.members.size() >= 2 &&
        std::all_of(options_.chat.begin(), options_.chat.end(), [&](const ChatLine& line) {
            return std::all_of(line.to.begin(), line.to.end(), isMember);
        })) {
        chatted_ = true;
        for (const ChatLine& line : options_.chat) chat(line.to, line.text);
    }
}

// ---- commands

void HeadlessClient::command(std::string_view line) {
    // A parse error is printed. An empty line produces neither a command nor an error and is
    // skipped silently.
    const ParsedCommand parsed = parseConsoleCommand(line);
    if (!parsed.command) {
        if (!parsed.error.empty()) error(parsed.error);
        return;
    }
    const ConsoleCommand& c = *parsed.command;
    const auto& w = c.words;
    // These verbs work even before the conference window opens and do not trigger afterEvent.
    switch (c.verb) {
        case Verb::Help:
            console_.print(consoleHelp());
            return;
        case Verb::Dump:
            console_.print("dump " + dumpJson(takeSnapshot(session_.core())));
            return;
        case Verb::Answer:
            // Relies on the parser giving exactly two words for answer. Any second word other than
            // "yes" makes a No rule.
            prompts_.addRule({w[0], w[1] == "yes"});
            return;
        case Verb::ChooseHost:
            // Only stored here. It takes effect the next time the choose-host dialog runs.
            chooseHost_ = w[0];
            return;
        case Verb::Quit:
            quitting_ = true;
            // With the window open, the exit goes through the session, which ends in exit(kQuit).
            // Before login completes, the program exits directly with kLoginFailed.
            if (session_.conferenceWindowOpen()) {
                session_.core().userExit();
            } else {
                exit(kLoginFailed);
            }
            return;
        default:
            break;
    }
    if (!session_.conferenceWindowOpen()) {
        error("not in the conference window yet");
        return;
    }
    switch (c.verb) {
        case Verb::Create:
            create(w[0], c.text);
            break;
        case Verb::Apply:
            apply(w[0]);
            break;
        case Verb::Accept:
        case Verb::Refuse:
            // Without an ID, the newest unanswered request is answered.
            answerRequest(w.empty() ? std::nullopt : std::optional<std::string>(w[0]),
                          c.verb == Verb::Accept);
            break;
        case Verb::Invite:
            invite(w);
            break;
        case Verb::SendOut:
            selectMemberAndPress(w[0], SkinButton::SendOut);
            break;
        case Verb::Candidate:
            selectMemberAndPress(w[0], SkinButton::CandidateHost);
            break;
        case Verb::Leave:
            session_.core().pressButton(SkinButton::LeaveMeeting);
            break;
        case Verb::Chat:
            chat({}, c.text);
            break;
        case Verb::ChatTo:
            chat(w, c.text);
            break;
        case Verb::Message:
            leaveMessage(w[0], c.text);
            break;
        case Verb::Reply:
            reply(w[0], c.text);
            break;
        case Verb::Speak:
            speak(w[0]);
            break;
        case Verb::Mute:
            // The button is a toggle, so it is pressed only when the current state differs. "mute
            // on" while already muted does nothing.
            if (session_.core().microphoneMuted() != (w[0] == "on")) {
                session_.core().pressButton(SkinButton::Microphone);
            }
            break;
        default:
            break;
    }
    // Reports what the command changed and lets the script continue.
    afterEvent();
}

// Returns false so the actions can write return error(...).
bool HeadlessClient::error(const std::string& what) {
    console_.print("error " + what);
    return false;
}

// ---- actions

bool HeadlessClient::create(const std::string& name, const std::string& introduction) {
    // pendingCreate_ exists only during this press. The createMeeting hook takes it with
    // std::exchange, so any other opening of the dialog gets nullopt.
    if (!session_.core().display().enabled(SkinButton::CreateMeeting)) {
        return error("create: the create button is disabled");
    }
    pendingCreate_ = client::CreateMeetingInput{gbk(name), gbk(introduction)};
    session_.core().pressButton(SkinButton::CreateMeeting);
    pendingCreate_.reset();
    return true;
}

bool HeadlessClient::apply(const std::string& target) {
    const auto row = view_.roomRowOf(target);
    if (!row) return error("apply: no room " + target);
    if (!session_.core().display().enabled(SkinButton::Apply)) {
        return error("apply: the apply button is disabled");
    }
    view_.selectRoom(row);
    session_.core().pressButton(SkinButton::Apply);
    return true;
}

// Applications are searched before invitations, each from newest to oldest. Records already
// answered or with remaining <= 0 are skipped. The found row is selected in the queue view before
// accept or refuse is called on the core's queue.
bool HeadlessClient::answerRequest(std::optional<std::string> id, bool accept) {
    auto& core = session_.core();
    const auto newest = [&](const client::RequestQueue& queue) -> std::optional<size_t> {
        const auto& records = queue.records();
        // The loop counts down from size-1 to 0, and an empty queue never enters it.
        for (size_t k = records.size(); k-- > 0;) {
            const auto& r = records[k];
            if (r.status != client::RequestStatus::Unanswered || r.remaining <= 0) continue;
            if (!id || text::sameIdTrimmed(r.id, *id)) return k;
        }
        return std::nullopt;
    };
    const char* verdict = accept ? "accept" : "refuse";
    if (const auto row = newest(core.applications())) {
        console_.print(std::string("answer application ") +
                       utf8(core.applications().records()[*row].id) + " -> " + verdict);
        dialogs_.applications().select(row);
        accept ? core.applications().accept() : core.applications().refuse();
        return true;
    }
    if (const auto row = newest(core.invitations())) {
        console_.print(std::string("answer invitation ") +
                       utf8(core.invitations().records()[*row].id) + " -> " + verdict);
        dialogs_.invitations().select(row);
        accept ? core.invitations().accept() : core.invitations().refuse();
        return true;
    }
    return error(std::string(verdict) + ": no unanswered request" + (id ? " from " + *id : ""));
}

bool HeadlessClient::invite(const std::vector<std::string>& ids) {
    std::vector<size_t> rows;
    for (const auto& id : ids) {
        const auto row = view_.onlineRowOf(id);
        // One unknown ID stops the whole invitation before anything is checked or pressed.
        if (!row) return error("invite: " + id + " is not online");
        rows.push_back(*row);
    }
    // The checks exist only for this press and are cleared right after it.
    view_.checkOnlineUsers(rows);
    session_.core().pressButton(SkinButton::Invite);
    view_.checkOnlineUsers({});
    return true;
}

bool HeadlessClient::selectMemberAndPress(const std::string& id, SkinButton button) {
    const auto row = view_.memberRowOf(id);
    if (!row) return error(id + " is not a member of the meeting");
    view_.selectMember(row);
    session_.core().pressButton(button);
    return true;
}

bool HeadlessClient::chat(const std::vector<std::string>& to, const std::string& text) {
    std::vector<std::string> recipients;
    for (const auto& id : to) {
        const client::MeetingMember* member = session_.core().directory().findMember(id);
        if (member == nullptr) return error("chatto: " + id + " is not a member of the meeting");
        // The ID is stored as the directory spells it, not as it was typed.
        recipients.push_back(member->id);
    }
    session_.core().sendChat(gbk(text), recipients);
    return true;
}

bool HeadlessClient::leaveMessage(const std::string& id, const std::string& text) {
    const auto row = view_.onlineRowOf(id);
    if (!row) return error("message: " + id + " is not online");
    // The tab is switched to OnlineUsers only for the press, then set back to Members, the view's
    // default.
    view_.showTab(client::ListTab::OnlineUsers);
    view_.selectOnlineUser(row);
    // Read by the sendMessage hook during the press and cleared afterwards, so a message dialog
    // opened at any other time closes without sending.
    pendingMessage_ = gbk(text);
    session_.core().pressButton(SkinButton::LeaveMessage);
    pendingMessage_.reset();
    view_.showTab(client::ListTab::Members);
    return true;
}

bool HeadlessClient::reply(const std::string& id, const std::string& text) {
    // Keys are decimal numbers, built the same way readMessage builds its keys from senderNumber.
    const auto it = readWindows_.find(std::to_string(text::parseDecimal(id)));
    if (it == readWindows_.end()) return error("reply: no message from " + id);
    if (text.empty()) return error("reply: no text");
    // "回  复" twice: the reply mode, then the reply goes out and is archived.
    client::ReadWords& window = it->second->rules;
    const std::string to = window.senderId();
    window.pressReply("");
    window.pressReply(gbk(text));
    // Erasing the entry destroys the window, which closes its rules.
    readWindows_.erase(it);
    console_.print("reply to " + to + ": " + text);
    return true;
}

bool HeadlessClient::speak(const std::string& file) {
    std::string problem;
    const auto wav = audio::readWavFile(file, problem);
    if (!wav) return error("speak: " + problem);
    // Only 8000 Hz, 16-bit, mono files are accepted.
    if (wav->format.sampleRate != 8000 || wav->format.channels != 1 ||
        wav->format.bitsPerSample != 16) {
        return error("speak: " + file + " is not 8000 Hz 16-bit mono");
    }
    // The audio layer reads the device setting whenever the microphone opens.
    ::setenv("JOV_AUDIO_INPUT", ("wav:" + file).c_str(), 1);
    const uint32_t own = text::parseUserId(session_.core().session().ownId);
    if (!engines_.reopenMicrophone(0, own)) return error("speak: the microphone did not open");
    // Duration from the sample count at 8000 Hz. 16000 samples print " 2.00 s", and "spoken"
    // follows after 2200 ms.
    const double seconds = static_cast<double>(wav->samples.size()) / 8000.0;
    char line[64];
    std::snprintf(line, sizeof line, " %.2f s", seconds);
    console_.print("speaking " + file + line);
    QTimer::singleShot(static_cast<int>(seconds * 1000) + 200, &context_, [this] {
        if (!exited_) console_.print("spoken");
    });
    return true;
}

// ---- dialogs

void HeadlessClient::requestArrived(bool application) {
    // The last record is taken as the request that just arrived, and it is printed. With policy
    // Ask, the request is left for an accept or refuse command.
    auto& core = session_.core();
    const client::RequestQueue& queue =
        application ? static_cast<const client::RequestQueue&>(core.applications())
                    : static_cast<const client::RequestQueue&>(core.invitations());
    if (queue.records().empty()) return;
    const client::RequestRecord& r = queue.records().back();
    const std::string id = utf8(r.id);
    if (application) {
        console_.print("application " + id + " " + utf8(r.name) + ": " + consoleText(r.content));
    } else {
        console_.print("invitation " + id + " " + utf8(r.name) + " " + utf8(r.meeting) + ": " +
                       consoleText(r.content));
    }
    const AutoAnswer policy = application ? options_.applications : options_.invitations;
    if (policy == AutoAnswer::Ask) return;
    // As a user would: once the dialog is up, after the command that brought it.
    QTimer::singleShot(0, &context_, [this, id, policy] {
        if (exited_ || !session_.conferenceWindowOpen()) return;
        // Answers by the ID that arrived, so a newer request cannot take its place.
        answerRequest(id, policy == AutoAnswer::Accept);
        afterEvent();
    });
}

// cancel skips the search. The caller's own line is never chosen. "first" takes the first other
// line, and anything else must match a line's ID. For example, with lines A (own), B and C,
// "first" chooses B. With no match the result is Cancelled.
client::ChooseHostResult HeadlessClient::chooseHost(std::span<const client::ChooseHostLine> lines,
                                                    std::optional<size_t> ownIndex) {
    client::ChooseHostResult result{client::ChooseHostOutcome::Cancelled, {}, {}};
    for (size_t k = 0; k < lines.size() && chooseHost_ != "cancel"; ++k) {
        if (ownIndex && *ownIndex == k) continue;
        if (chooseHost_ == "first" || text::sameIdTrimmed(lines[k].id, chooseHost_)) {
            result = {client::ChooseHostOutcome::Chosen, lines[k].id, lines[k].name};
            break;
        }
    }
    console_.print(result.outcome == client::ChooseHostOutcome::Chosen
                       ? "choose-host -> " + utf8(result.id) + " " + utf8(result.name)
                       : std::string("choose-host -> cancel"));
    return result;
}

void HeadlessClient::sendMessage(std::string_view id, std::string_view name) {
    auto& core = session_.core();
    // The dialog and its view live only for this call, so the message is sent, or not, before the
    // call returns.
    SendWindow view;
    client::SendWords dialog(id, name, clock_, view,
                             {core.archive(), core.session(), session_.link(), prompts_});
    dialog.open();
    // Closes without sending when no text is pending or when send refuses.
    if (!pendingMessage_ || !dialog.send(*pendingMessage_)) {
        dialog.close();
        console_.print("message dialog closed without sending");
        return;
    }
    console_.print("message to " + utf8(id) + " " + utf8(name) + ": " +
                   consoleText(*pendingMessage_));
}

void HeadlessClient::readMessage(size_t slot, const client::ReceivedWords& words) {
    auto& core = session_.core();
    // One window per sender number. An earlier message from the same sender is closed before the
    // new window is made.
    auto& window = readWindows_[std::to_string(words.senderNumber)];
    window.reset();  // the sender's earlier window closes and frees its slot
    window = std::make_unique<ReadWindow>(
        slot, words,
        client::ReadWords::Parts{core.archive(), core.session(), session_.link(), prompts_, clock_,
                                 core.readMessages()});
    window->rules.open();  // archived before it is told
    console_.print("message from " + std::to_string(words.senderNumber) + " " +
                   utf8(words.senderName) + " " + utf8(words.date) + " " + utf8(words.time) + ": " +
                   consoleText(words.text));
}

void HeadlessClient::readUnreadNotices(std::span<const client::WordsNotice> notices) {
    console_.print("unread messages " + std::to_string(notices.size()));
    // While it is open the notice is the link's notification window; it stays so afterwards
    // (ignoring everything) until the conference window takes over.
    session_.setNotificationWindow(noticeWindow_.get());
    if (options_.readMessages) {
        // Copied so the loop does not read through the span while the nested event loops below run
        // other events.
        const std::vector<client::WordsNotice> toRead(notices.begin(), notices.end());
        for (const auto& notice : toRead) {
            console_.print("notice " + utf8(notice.id) + " " + utf8(notice.name) + " " +
                           utf8(notice.date) + " " + utf8(notice.time));
            // "查看": ask for the message and wait for it (modal, as the dialog is).
            noticeWindow_->answered = false;
            client::sendCommand(session_.link(),
                                protocol::requestStoredMessage(session_.core().session().ownId,
                                                               notice.id, notice.time));
            QEventLoop loop;
            noticeWindow_->loop = &loop;
            // The timer ends the wait after kNoticeAnswerWaitMs. exec is skipped if the answer
            // already came during sendCommand.
            QTimer::singleShot(kNoticeAnswerWaitMs, &loop, &QEventLoop::quit);
            if (!noticeWindow_->answered) loop.exec();
            noticeWindow_->loop = nullptr;
            if (!noticeWindow_->answered) error("no answer to the request for a stored message");
            // The nested loop may have run an exit. The remaining notices are then left unread.
            if (exited_) return;
        }
    }
    // "退出": the notice tells the login dialog that the login is complete.
    QTimer::singleShot(0, &context_, [this] {
        // Deferred so that login completion is signalled after this dialog call returns.
        session_.login().onNotice(LinkNotice::LoginComplete);
        afterEvent();
    });
}

}  // namespace jov::headless
