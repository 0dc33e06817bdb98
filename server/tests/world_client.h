// What the test world needs of a client: the bytes it sent, the blocks it receives, and its
// tables as the invariant compares them. The client model and the real client core both fit.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace jov::server::testing {

struct TableUser {
    std::string id, name;  // padding removed
    bool operator==(const TableUser&) const = default;
};
struct TableRoom {
    std::string name, hostId, hostName;  // padding removed
};
struct TableWiring {
    int videoPort, slot, speechPort;
};

struct ClientTables {
    bool windowOpen = false;
    char role = '4';
    std::string hostId;
    std::vector<TableUser> online;
    std::vector<TableRoom> rooms;
    std::vector<TableUser> members;            // as shown: the host first, then table order
    std::map<std::string, TableWiring> wired;  // by ID
    std::vector<std::string> drops;  // commands the client could not act on, where it tells
};

class WorldClient {
  public:
    virtual ~WorldClient() = default;
    // Sends the login command as the login dialog does.
    virtual void startLogin(std::string_view password) = 0;
    // Each send since the last call, as its bytes on the wire.
    virtual std::vector<std::string> takeSentBytes() = 0;
    virtual void receiveBlock(std::string_view block) = 0;
    virtual ClientTables tables() const = 0;
};

}  // namespace jov::server::testing
