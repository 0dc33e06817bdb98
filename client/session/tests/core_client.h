// The real client core as a test-world client: its tables, dispatcher and meeting life cycle
// with the recording fakes of its outside, driven through its buttons and queue dialogs as a
// user would drive the window.
#pragma once

#include <string>
#include <vector>

#include "client/testing/recording_outside.h"
#include "server/server_types.h"
#include "server/tests/world_client.h"

namespace jov::server::testing {

class CoreClient : public WorldClient {
  public:
    explicit CoreClient(UserId id);

    void startLogin(std::string_view password) override;
    std::vector<std::string> takeSentBytes() override;
    void receiveBlock(std::string_view block) override;
    ClientTables tables() const override;

    // User actions; false when the window would not act.
    bool create(std::string_view meetingName, std::string_view introduction);
    bool apply(size_t roomIndex);
    // Index among the requests that can still be answered.
    bool answerApplication(size_t index, bool accept);
    bool invite(const std::vector<std::string>& ids);
    // A host with others and no candidate picks member `chosenMember` (index into the member
    // table) in the choose-host dialog.
    bool acceptInvitation(size_t index, size_t chosenMember = 1);
    bool refuseInvitation(size_t index);
    bool sendOut(size_t memberIndex);
    bool nameCandidate(size_t memberIndex);
    bool leaveMeeting();
    bool chatToAll(std::string_view text);
    // The 50 seconds after which sent invitations end.
    void expireSentInvitations();

    // The row of member `id`: the core takes the selected row as an index into its member table.
    size_t memberIndexOf(std::string_view id) const;
    size_t answerableApplications() const;
    size_t answerableInvitations() const;
    client::ClientCore& core() { return f_.core; }

  private:
    // A few seconds pass: timers 1 and 2 (create and apply locks) run out.
    void passTime();
    std::vector<size_t> answerable(const client::RequestQueue& queue) const;

    UserId id_;
    client::testing::CoreFixture f_;
    std::vector<std::string> pending_;  // sent by the login dialog
};

}  // namespace jov::server::testing
