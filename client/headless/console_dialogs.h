// The message boxes and side dialogs of the headless client. Questions are answered by rules
// (default Yes) and printed with their answers; the queue dialogs keep their rows and tell the
// client when a request arrives; the modal dialogs ask the client for their outcome.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "client/dialogs/side_dialogs.h"
#include "client/headless/console.h"
#include "client/headless/headless_options.h"
#include "client/workspace/prompts.h"

namespace jov::headless {

// Stands in for message boxes. No question ever waits for input: each one is answered at once from
// the rules and printed together with its answer.
class ConsolePrompts : public client::Prompts {
  public:
    explicit ConsolePrompts(Console& console, std::vector<PromptRule> rules = {})
        : console_(console), rules_(std::move(rules)) {}

    client::PromptAnswer prompt(std::string_view text, std::string_view caption,
                                client::PromptButtons buttons) override;
    // A later rule for the same text comes first.
    void addRule(PromptRule rule) { rules_.insert(rules_.begin(), std::move(rule)); }

  private:
    Console& console_;
    // Searched from the front, and the first match wins. Because addRule inserts at the front, an
    // "answer" command typed later overrides an earlier rule or option that matches the same text.
    std::vector<PromptRule> rules_;
};

// A queue dialog: rows as the core shows them, the row the client selects before answering.
class ConsoleQueueView : public client::QueueDialogView {
  public:
    // The hook runs after every open and append, but not after relist or updateRow. Only new
    // requests therefore reach the client.
    explicit ConsoleQueueView(std::function<void()> arrived) : arrived_(std::move(arrived)) {}

    void open(std::span<const client::QueueRow> rows, std::string_view, std::string_view) override;
    void append(const client::QueueRow& row, size_t count) override;
    // Only the rows are replaced. The selection, visibility and arrival hook are left untouched.
    void relist(std::span<const client::QueueRow> rows) override {
        rows_.assign(rows.begin(), rows.end());
    }
    void updateRow(size_t row, const client::QueueRow& contents) override;
    std::optional<size_t> selectedRow() const override { return selection_; }
    // Nothing is drawn, so the text and state the core passes here are discarded.
    void showSelection(std::string_view, std::optional<std::string_view>, bool) override {}
    void close() override { visible_ = false; }

    void select(std::optional<size_t> row) { selection_ = row; }
    bool visible() const { return visible_; }

  private:
    std::function<void()> arrived_;
    std::vector<client::QueueRow> rows_;
    // Empty when the queue has no rows. Otherwise open and append point it at the last row, and
    // select can override it.
    std::optional<size_t> selection_;
    bool visible_ = false;
};

// Every modal dialog is forwarded to one of the hooks, and its result is returned unchanged. The
// two queue views are owned here.
class ConsoleDialogs : public client::SideDialogs {
  public:
    // Each member is invoked without a check. An unset one throws std::bad_function_call as soon
    // as its dialog or queue event happens, so every hook must be filled in.
    struct Hooks {
        std::function<void()> applicationArrived, invitationArrived;
        std::function<std::optional<client::CreateMeetingInput>()> createMeeting;
        std::function<client::ChooseHostResult(std::span<const client::ChooseHostLine>,
                                               std::optional<size_t>)>
            chooseHost;
        std::function<void(std::string_view id, std::string_view name)> sendMessage;
        std::function<void(size_t slot, const client::ReceivedWords&)> readMessage;
        std::function<void(std::span<const client::WordsNotice>)> unreadNotice;
    };
    // The queue views' callbacks capture this and read hooks_ when they are called. That works
    // only because hooks_ is declared, and therefore initialized, before applications_ and
    // invitations_.
    explicit ConsoleDialogs(Hooks hooks)
        : hooks_(std::move(hooks)),
          applications_([this] { hooks_.applicationArrived(); }),
          invitations_([this] { hooks_.invitationArrived(); }) {}

    client::QueueDialogView& applicationQueue() override { return applications_; }
    client::QueueDialogView& invitationQueue() override { return invitations_; }
    ConsoleQueueView& applications() { return applications_; }
    ConsoleQueueView& invitations() { return invitations_; }

    std::optional<client::CreateMeetingInput> runCreateMeeting() override {
        return hooks_.createMeeting();
    }
    client::ChooseHostResult runChooseHost(std::span<const client::ChooseHostLine> members,
                                           std::optional<size_t> ownIndex) override {
        return hooks_.chooseHost(members, ownIndex);
    }
    void runSendMessage(std::string_view id, std::string_view name) override {
        hooks_.sendMessage(id, name);
    }
    void openReadMessage(size_t slot, const client::ReceivedWords& words) override {
        hooks_.readMessage(slot, words);
    }
    void runUnreadNotice(std::span<const client::WordsNotice> notices) override {
        hooks_.unreadNotice(notices);
    }

  private:
    Hooks hooks_;
    // Declared after hooks_ on purpose: members are initialized in declaration order, and the
    // views' callbacks depend on hooks_.
    ConsoleQueueView applications_, invitations_;
};

}  // namespace jov::headless
