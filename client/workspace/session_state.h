// The client's session record and the records of its three directory tables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace jov::client {

enum class Role : char { Host = '2', Member = '3', None = '4' };

// A room applied to while in another meeting; it becomes the meeting when the answer is 31.
struct PendingRoom {
    std::string name, hostId, hostName;
};

// Who the user is and how he reached the server; the meeting he stands in is MeetingState's.
struct SessionState {
    std::string ownId;                 // the user number as "%8d"
    std::string ownName;               // from the login answer, leading spaces removed
    std::string serverAddress;         // as typed or chosen at login
    std::string ownLanAddress;         // first local address starting with "192", or empty
    bool memberListRequested = false;  // 24 asked for after a room list
    bool mediaRequested = false;       // 87 asked for
    bool videoDeviceAvailable = false;
    bool videoEngineInitialised = false;
    bool ownVideoRunning = false;
};

struct OnlineUser {
    std::string id;  // as received, 8 characters
    int32_t status = 65;
    int32_t role = 52;
    std::string name;
};

struct MeetingRoom {
    std::string name;    // leading spaces removed
    std::string hostId;  // "0" marks a room that is never shown
    std::string extra;   // two characters from 22, not used
    std::string hostName;
};

struct MeetingMember {
    std::string id, name;
    std::string ip;  // of the member's media endpoint, empty until wired
    int32_t videoPort = 0;
    int32_t speechPort = 0;
    int32_t slot = 0;    // 0..7: shown in small video window slot + 1
    bool wired = false;  // his media are wired to the engines
};

// The three tables mirroring what the server tells.
struct DirectoryTables {
    std::vector<OnlineUser> onlineUsers;
    std::vector<MeetingRoom> rooms;
    std::vector<MeetingMember> members;  // the own record included
};

}  // namespace jov::client
