// The receive threads' wait for a datagram (the speech engine's endpoints and wvaudio's
// sessions): a bounded wait on one socket, with the stop flag looked at after it.
#pragma once

#include <atomic>

namespace jov::speech {

enum class DatagramWait {
    Ready,     // a datagram can be read
    TimedOut,  // the wait ran out: time for the thread's tick
    Stopped,   // the stop flag was set
};

// Waits up to `waitMs` for a datagram on `socket`. A socket closed under the thread (or a
// failing poll) waits out the time instead of waking at once for ever, and a pending socket
// error is taken off so that the next wait waits again.
DatagramWait waitForDatagram(int socket, int waitMs, const std::atomic<bool>& stop);

}  // namespace jov::speech
