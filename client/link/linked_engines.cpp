// Speech engine calls with the lent media sockets.
#include "client/link/linked_engines.h"

#include <arpa/inet.h>

#include "wvspeech.h"

namespace jov::client::link {

void LinkedEngines::speechOpenSpeaker(int device) {
    (void)OpenSpk(static_cast<unsigned>(device));
}

void LinkedEngines::speechOpenMicrophone(int device, uint32_t ownId) {
    (void)OpenMic(static_cast<unsigned>(device), ownId, nullptr);
}

bool LinkedEngines::reopenMicrophone(int device, uint32_t ownId) {
    CloseMic();
    const bool opened = OpenMic(static_cast<unsigned>(device), ownId, nullptr) != 0;
    if (microphoneMuted_) MuteMic(1);  // opening clears the engine's mute
    return opened;
}

void LinkedEngines::closeDevices() {
    CloseMic();
    CloseSpk();
}

void LinkedEngines::speechAddEndpoint(uint32_t memberId, std::string_view ip, int port,
                                      int socketIndex) {
    in_addr address{};
    const std::string dotted(ip);
    const int fd = sockets_.descriptor(socketIndex);
    if (::inet_pton(AF_INET, dotted.c_str(), &address) != 1) {
        if (onRefused_) onRefused_("member " + std::to_string(memberId) + ": no IPv4 address");
        return;
    }
    if (fd < 0) {
        if (onRefused_) {
            onRefused_("member " + std::to_string(memberId) + ": media socket " +
                       std::to_string(socketIndex) + " is not bound");
        }
        return;
    }
    (void)AddEndPoint(memberId, address.s_addr, static_cast<unsigned>(port), static_cast<unsigned>(fd),
                nullptr);
}

void LinkedEngines::speechRemoveEndpoint(uint32_t memberId) {
    RemoveEnPoint(memberId);
}

void LinkedEngines::speechRemoveAll() {
    MoveAllEndPoint();
}

void LinkedEngines::speechMuteMicrophone(bool muted) {
    microphoneMuted_ = muted;
    MuteMic(muted ? 1 : 0);
}

}  // namespace jov::client::link
