// Receives the clients' 20-byte socket announcements on UDP on a thread of its own, so that an
// event loop busy with a burst of logins never lets the kernel's receive buffer overflow, and
// hands them to the event loop in batches. Only reading and parsing happen on the thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "client/session/protocol/protocol.h"

namespace jov::server {

struct ReceivedAnnouncement {
    protocol::PortAnnouncement announcement;
    std::string address;  // dotted IPv4 of the sender
    uint16_t port;
};

class AnnouncementReceiver {
  public:
    // Called on the receiver's thread with each batch; it must hand the batch over (post it).
    using Deliver = std::function<void(std::vector<ReceivedAnnouncement>)>;

    explicit AnnouncementReceiver(Deliver deliver);
    ~AnnouncementReceiver();
    AnnouncementReceiver(const AnnouncementReceiver&) = delete;
    AnnouncementReceiver& operator=(const AnnouncementReceiver&) = delete;

    // Binds `address`:`port` (0: any free port) and starts the thread. False with `error` set
    // when the socket cannot be bound.
    bool start(const std::string& address, uint16_t port, std::string& error);
    void stop();
    uint16_t port() const { return port_; }
    // Datagrams that were not announcements, since the last call.
    uint64_t takeUnreadableCount() { return unreadable_.exchange(0); }

  private:
    void run();

    Deliver deliver_;
    int socket_ = -1;
    int stopPipe_[2] = {-1, -1};
    uint16_t port_ = 0;
    std::atomic<uint64_t> unreadable_{0};
    std::thread thread_;
};

}  // namespace jov::server
