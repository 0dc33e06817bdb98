// The rules of the message manager (`CWordsManager`): the correspondents in the order first
// met, one correspondent's archived messages with a preview, the full text of the chosen one,
// and deleting one message or all of them (the file and the correspondent stay).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "client/dialogs/file_set.h"
#include "client/dialogs/message_archive.h"
#include "client/workspace/prompts.h"

namespace jov::client {

struct CorrespondentRow {
    std::string id;  // "%8d"
    std::string name;
    bool operator==(const CorrespondentRow&) const = default;
};

struct MessageRow {
    std::string id, date, time;
    std::string preview;  // the text's first 4 bytes (whole characters) and "..."
    bool operator==(const MessageRow&) const = default;
};

class WordsManagerView {
  public:
    virtual ~WordsManagerView() = default;
    // Replaces the rows; the first is selected and scrolled into view.
    virtual void showCorrespondents(std::span<const CorrespondentRow> rows) = 0;
    // Replaces the rows; the first, if any, is selected and scrolled into view.
    virtual void showMessages(std::span<const MessageRow> rows) = 0;
    virtual void removeMessageRow(size_t row) = 0;
    virtual std::optional<size_t> selectedMessage() const = 0;
    virtual void showText(std::string_view text) = 0;
};

class WordsManager {
  public:
    WordsManager(MessageArchive& archive, Prompts& prompts, WordsManagerView& view)
        : archive_(archive), prompts_(prompts), view_(view) {}

    // False, after telling the user, when no correspondent is listed: the manager does not
    // open then.
    bool open();
    // A click on a correspondent's row: his messages.
    void chooseCorrespondent(size_t row);
    // A click on a message row: its full text.
    void chooseMessage(size_t row);
    // "删除当前留言".
    void deleteSelected();
    // "删除所有留言".
    void deleteAll();
    // "退出": the message file is closed.
    void close() { messages_.Close(); }

  private:
    void showMessagesOf(int32_t number);
    void showFirstText();

    MessageArchive& archive_;
    Prompts& prompts_;
    WordsManagerView& view_;
    CFileSet messages_;
};

}  // namespace jov::client
