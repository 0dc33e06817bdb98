// One load run against a meeting server, protocol only (no media): N clients connect and log
// in as the window client does, form meetings of M (one creates, the others apply and are
// accepted, then ask for the member list and the media endpoints), then chat and ask for the
// member list at a steady rate. All clients live in one thread on epoll.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tools/load/latency_record.h"

namespace jov::load {

struct LoadSettings {
    std::string host = "127.0.0.1";
    uint16_t tcpPort = 7000;
    uint16_t udpPort = 6000;
    int users = 1000;
    uint32_t firstId = 90000001;
    std::string password = "load";
    int meetingSize = 8;
    int chatSeconds = 20;
    int chatIntervalMs = 2000;        // per client
    int memberListIntervalMs = 5000;  // per client
    int phaseTimeoutSeconds = 120;
};

struct LoadReport {
    int connected = 0, loggedIn = 0, meetingsOpened = 0, membersJoined = 0;
    LatencyRecord login;       // 11 sent -> 11 answered
    LatencyRecord joining;     // 31 sent -> 87 answered (through the host's 35)
    LatencyRecord chat;        // 69 sent -> 69 shown at each other member
    LatencyRecord memberList;  // 24 sent -> 24 answered
    long chatsSent = 0, chatsExpected = 0, chatsReceived = 0, chatDuplicates = 0;
    long memberListsSent = 0, memberListsAnswered = 0;
    long refusals = 0, protocolErrors = 0, closedByServer = 0;
    long connectRetries = 0;  // connection attempts that failed and were made again
    bool timedOut = false;
};

// Runs the load; `onPhase` is called with "connect", "meetings", "chat" and "done" as each
// phase begins (the caller samples the server's CPU time there).
LoadReport runLoad(const LoadSettings& settings,
                   const std::function<void(const std::string& phase)>& onPhase);

}  // namespace jov::load
