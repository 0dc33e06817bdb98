// Members, the listener and the book-keeping of transfers.
#include "transfer_service.h"

#include <QNetworkProxy>
#include <QTcpSocket>

#include <algorithm>
#include <utility>

#include "incoming_transfer.h"
#include "outgoing_transfer.h"

namespace jov::filexfer {

namespace {

bool sameAddress(const QHostAddress& a, const QHostAddress& b) {
    return a.isEqual(b, QHostAddress::ConvertV4MappedToIPv4);
}

}  // namespace

TransferService::TransferService(ServiceSettings settings, TransferObserver& observer,
                                 QObject* parent)
    : QObject(parent), settings_(std::move(settings)), observer_(observer), server_(this) {
    server_.setProxy(QNetworkProxy::NoProxy);  // members reach each other directly
    connect(&server_, &QTcpServer::newConnection, this, &TransferService::acceptConnections);
}

TransferService::~TransferService() {
    // The transfers are children, but they must go while the members they call back into are
    // still here; what they report on the way out lands in emptied tables.
    const auto outgoing = std::exchange(outgoing_, {});
    const auto incoming = std::exchange(incoming_, {});
    for (const auto& [id, transfer] : outgoing) delete transfer.data();
    for (const auto& [id, transfer] : incoming) delete transfer.data();
}

bool TransferService::listen(quint16 port) {
    // A null local address means every IPv4 address. A port of 0 lets the system choose, and
    // port() reports the result.
    const QHostAddress address = settings_.localAddress.isNull()
                                     ? QHostAddress(QHostAddress::AnyIPv4)
                                     : settings_.localAddress;
    return server_.listen(address, port);
}

void TransferService::addMember(Member member) {
    // A member with the same ID is replaced, and the observer is told even if nothing changed.
    members_[member.id] = std::move(member);
    observer_.membersChanged();
}

void TransferService::removeMember(uint32_t id) {
    // Only an ID that was actually removed notifies the observer.
    if (members_.erase(id) > 0) observer_.membersChanged();
}

std::optional<TransferId> TransferService::sendFiles(uint32_t memberId, const QStringList& paths) {
    const auto member = members_.find(memberId);
    if (member == members_.end() || paths.isEmpty() ||
        static_cast<size_t>(paths.size()) > kMaxFilesPerOffer) {
        return std::nullopt;
    }
    // One counter starting at 1 numbers both directions, so an ID is never in both maps.
    const TransferId id = nextId_++;
    auto* transfer = new OutgoingTransfer(*this, id, member->second, paths);  // child of this
    // The entry is recorded before start(), so anything start() reports back can already find this
    // transfer by ID.
    outgoing_[id] = transfer;
    transfer->start();
    return id;
}

void TransferService::answer(TransferId transfer, bool accept) {
    const auto found = incoming_.find(transfer);
    // Unknown IDs and transfers already deleted (null QPointer) are ignored.
    if (found != incoming_.end() && found->second) found->second->answer(accept);
}

void TransferService::cancel(TransferId transfer, FileIndex index) {
    if (const auto out = outgoing_.find(transfer); out != outgoing_.end() && out->second) {
        out->second->cancel(index);
    } else if (const auto in = incoming_.find(transfer); in != incoming_.end() && in->second) {
        in->second->cancel(index);
    }
}

std::optional<Member> TransferService::memberAt(uint32_t id, const QHostAddress& address) const {
    const auto found = members_.find(id);
    // The member's ID and address must both match; a known ID from another address gets nothing.
    if (found == members_.end() || !sameAddress(found->second.address, address)) {
        return std::nullopt;
    }
    return found->second;
}

bool TransferService::isMemberAddress(const QHostAddress& address) const {
    for (const auto& [id, member] : members_) {
        if (sameAddress(member.address, address)) return true;
    }
    return false;
}

void TransferService::acceptConnections() {
    // Drains every pending connection in one call. A member's address may hold
    // kMaxIncomingPerMember (8) live incoming transfers, so the ninth at once is aborted.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        const QHostAddress peer = socket->peerAddress();
        const auto fromPeer =
            std::count_if(incoming_.begin(), incoming_.end(), [&](const auto& entry) {
                return entry.second && sameAddress(entry.second->peer(), peer);
            });
        // A stranger gets no prompt and no byte; a member gets a few connections at a time.
        if (!isMemberAddress(peer) || static_cast<size_t>(fromPeer) >= kMaxIncomingPerMember) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        const TransferId id = nextId_++;
        // The transfer takes over the socket and draws its ID from the same counter as outgoing
        // transfers.
        incoming_[id] = new IncomingTransfer(*this, id, socket);  // child of this
    }
}

void TransferService::finished(QObject* transfer) {
    // The transfer is looked up by pointer in both maps. Deletion is deferred because this is
    // called from the transfer's own code.
    std::erase_if(outgoing_, [&](const auto& entry) { return entry.second == transfer; });
    std::erase_if(incoming_, [&](const auto& entry) { return entry.second == transfer; });
    transfer->deleteLater();
}

}  // namespace jov::filexfer
