// The logic of the two queue dialogs: a table of up to 50 requests, each with 25 seconds to
// answer, the rows and status texts the dialog shows, its one-second countdown and its life
// (the application dialog is built once and hidden when closed; the invitation dialog is built
// anew after each close).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "client/dialogs/side_dialogs.h"
#include "client/workspace/prompts.h"
#include "client/workspace/timers.h"

namespace jov::client {

enum class RequestStatus { Unanswered = 0, Answered = 1, TimedOut = 2 };

struct RequestRecord {
    std::string id;    // 8 characters as received
    std::string name;  // 10 characters as received
    std::string date, time;
    std::string meeting;  // invitations: the meeting name, leading blanks removed
    std::string content;  // the application text or the meeting's introduction
    RequestStatus status = RequestStatus::Unanswered;
    int remaining = 25;
    uint64_t serial = 0;  // names the record across modal calls
};

class RequestQueue {
  public:
    static constexpr size_t kCapacity = 50;
    static constexpr int kSecondsToAnswer = 25;

    enum class Kind { Applications, Invitations };
    RequestQueue(Kind kind, QueueDialogView& dialog, Timers& timers, Prompts& prompts);

    // A request arrives (33 or 43): it is queued, and the dialog is built or shown and notified.
    // When the table is full, the oldest finished request makes room; a request that finds all
    // 50 unanswered is dropped.
    void arrive(RequestRecord record);
    // The dialog's one-second timer.
    void tick();
    // The close box, or the closing action run from outside.
    void close();
    bool dialogExists() const { return exists_; }
    const std::vector<RequestRecord>& records() const { return records_; }

  protected:
    // The selected record if it can still be answered; the reminder when nothing is selected.
    std::optional<RequestRecord> selectedForAnswer(std::string_view reminder);
    void markAnswered(uint64_t serial);
    Prompts& prompts() { return prompts_; }

  private:
    QueueRow rowOf(const RequestRecord& record, bool refreshed) const;
    std::vector<QueueRow> rows() const;
    std::string remainingLabel(int seconds) const;

    Kind kind_;
    QueueDialogView& dialog_;
    Timers& timers_;
    Prompts& prompts_;
    TimerId timer_;
    std::vector<RequestRecord> records_;
    std::vector<RequestStatus> shownFinal_;  // what a finished row last showed
    bool exists_ = false;
    uint64_t nextSerial_ = 1;
};

}  // namespace jov::client
