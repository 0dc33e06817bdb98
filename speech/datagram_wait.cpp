// The receive threads' wait for a datagram.
#include "speech/datagram_wait.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

namespace jov::speech {

DatagramWait waitForDatagram(int socket, int waitMs, const std::atomic<bool>& stop) {
    for (;;) {
        pollfd watch{socket, POLLIN, 0};
        const int ready = ::poll(&watch, 1, waitMs);
        // The flag is read before the poll result, so a stop wins over a waiting datagram.
        if (stop) return DatagramWait::Stopped;
        if (ready == 0) return DatagramWait::TimedOut;
        // POLLNVAL means the descriptor is not open; a poll with no descriptors then only sleeps
        // waitMs, so the thread does not spin.
        if (ready < 0 || (watch.revents & POLLNVAL)) {
            // A signal restarts the full wait.
            if (ready < 0 && errno == EINTR) continue;
            ::poll(nullptr, 0, waitMs);
            return stop ? DatagramWait::Stopped : DatagramWait::TimedOut;
        }
        if (watch.revents & POLLERR) {
            int pending = 0;
            socklen_t size = sizeof pending;
            ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &pending, &size);
        }
        if (watch.revents & POLLIN) return DatagramWait::Ready;
    }
}

}  // namespace jov::speech
