// The 10 read-message windows: a stored message that arrives takes the first free slot and
// opens its window; with all 10 in use it is shown in a message box instead.
#pragma once

#include <array>
#include <optional>

#include "client/dialogs/side_dialogs.h"
#include "client/session/protocol/protocol.h"
#include "client/workspace/prompts.h"

namespace jov::client {

class ReadMessageSlots {
  public:
    static constexpr size_t kSlots = 10;

    ReadMessageSlots(SideDialogs& dialogs, Prompts& prompts)
        : dialogs_(dialogs), prompts_(prompts) {}

    void arrive(const protocol::StoredMessage& message);
    // The read-message window of the slot was closed.
    void closed(size_t slot);
    const std::optional<ReceivedWords>& slot(size_t index) const { return slots_.at(index); }

  private:
    SideDialogs& dialogs_;
    Prompts& prompts_;
    std::array<std::optional<ReceivedWords>, kSlots> slots_;
};

}  // namespace jov::client
