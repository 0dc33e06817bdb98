// jov-headless: the client core with a console shell. It logs in with its options, opens the
// conference window without a window, carries out what its options ask once each becomes
// possible and the commands read from stdin, answers the dialogs by rules, and prints every
// change of its tables and every chat line, notice, prompt and request as it happens.
#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "client/headless/console_commands.h"
#include "client/headless/console_dialogs.h"
#include "client/headless/console_view.h"
#include "client/headless/headless_engines.h"
#include "client/headless/headless_options.h"
#include "client/headless/table_dump.h"
#include "client/link/client_session.h"

namespace jov::headless {

class HeadlessClient {
  public:
    enum ExitStatus { kQuit = 0, kDisconnected = 1, kLoginFailed = 3 };

    HeadlessClient(const HeadlessOptions& options, Console& console);
    ~HeadlessClient();
    // Starts the login; the program's event loop does the rest. The exit status comes through
    // `onExit` once.
    void start(std::function<void(int status)> onExit);
    // One command line (UTF-8).
    void command(std::string_view line);

  private:
    void afterEvent();
    void runScript();
    void pressLogin();
    void onLoginEnd(client::LoginEnd how);
    void exit(int status);

    // Actions shared by the script and the commands; false (with a printed error) when they
    // cannot be done now.
    bool create(const std::string& name, const std::string& introduction);
    bool apply(const std::string& target);
    bool answerRequest(std::optional<std::string> id, bool accept);
    bool invite(const std::vector<std::string>& ids);
    bool selectMemberAndPress(const std::string& id, client::SkinButton button);
    bool chat(const std::vector<std::string>& to, const std::string& text);
    bool leaveMessage(const std::string& id, const std::string& text);
    bool reply(const std::string& id, const std::string& text);
    bool speak(const std::string& file);
    bool error(const std::string& what);

    // Dialog hooks.
    void requestArrived(bool application);
    client::ChooseHostResult chooseHost(std::span<const client::ChooseHostLine> lines,
                                        std::optional<size_t> ownIndex);
    void sendMessage(std::string_view id, std::string_view name);
    void readMessage(size_t slot, const client::ReceivedWords& words);
    void readUnreadNotices(std::span<const client::WordsNotice> notices);

    HeadlessOptions options_;
    Console& console_;
    ConsoleView view_;
    ConsolePrompts prompts_;
    ConsoleDialogs dialogs_;
    client::link::MediaSocketSet sockets_;
    HeadlessEngines engines_;
    SystemClock clock_;
    client::link::ClientSession session_;
    QObject context_;
    std::unique_ptr<QSocketNotifier> input_;
    std::string inputBuffer_;

    Snapshot last_;
    std::function<void(int)> onExit_;
    bool exited_ = false;
    bool quitting_ = false;
    size_t passwordsTried_ = 0;
    bool scriptStarted_ = false, invited_ = false, candidateNamed_ = false, chatted_ = false;
    bool spoken_ = false;
    std::optional<client::CreateMeetingInput> pendingCreate_;
    std::optional<std::string> pendingMessage_;  // GBK text of the leave-a-message dialog
    std::string chooseHost_;
    // The read-message windows, one per sender (by his number in decimal): each stays open
    // until it is answered or the sender's next message replaces it.
    struct ReadWindow;
    std::map<std::string, std::unique_ptr<ReadWindow>> readWindows_;
    // The unread-message notice while it is open: it becomes the link's notification window.
    struct NoticeWindow;
    std::unique_ptr<NoticeWindow> noticeWindow_;
};

}  // namespace jov::headless
