// The file-transfer service: the listener, the members files may go to and come from, and the
// transfers under way, on Qt Core and Network only. Windows (or tests) watch it through a
// TransferObserver and act on it through the calls below.
#pragma once

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>

#include <cstdint>
#include <map>
#include <optional>

#include "transfer_observer.h"

namespace jov::filexfer {

class IncomingTransfer;
class OutgoingTransfer;

constexpr uint64_t kDefaultMaxReceiveBytes = uint64_t{4} << 30;
// Connections from one member's address open at the same time; more are closed at once.
constexpr size_t kMaxIncomingPerMember = 8;

struct ServiceSettings {
    uint32_t ownId = 0;
    // Listen on and connect from this address; null: listen on every IPv4 address.
    QHostAddress localAddress;
    QString downloadFolder;
    uint64_t maxReceiveBytes = kDefaultMaxReceiveBytes;
};

struct Member {
    uint32_t id = 0;
    QHostAddress address;
    quint16 port = 0;
    QString name;
};

class TransferService : public QObject {
  public:
    TransferService(ServiceSettings settings, TransferObserver& observer,
                    QObject* parent = nullptr);
    ~TransferService() override;

    bool listen(quint16 port);
    quint16 port() const { return server_.serverPort(); }

    void addMember(Member member);
    void removeMember(uint32_t id);
    const std::map<uint32_t, Member>& members() const { return members_; }

    // Offers the files to a member; the transfer's ID, or nothing for an unknown member or no
    // files.
    std::optional<TransferId> sendFiles(uint32_t memberId, const QStringList& paths);
    // The user's answer to an offer (OfferQuestion).
    void answer(TransferId transfer, bool accept);
    // The user gives up one file of a transfer (either direction).
    void cancel(TransferId transfer, FileIndex index);

    void setMaxReceiveBytes(uint64_t bytes) { settings_.maxReceiveBytes = bytes; }

    // For the transfers.
    const ServiceSettings& settings() const { return settings_; }
    TransferObserver& observer() { return observer_; }
    // The member with this ID when he is at `address`.
    std::optional<Member> memberAt(uint32_t id, const QHostAddress& address) const;
    void finished(QObject* transfer);

  private:
    void acceptConnections();
    bool isMemberAddress(const QHostAddress& address) const;

    ServiceSettings settings_;
    TransferObserver& observer_;
    QTcpServer server_;
    std::map<uint32_t, Member> members_;
    std::map<TransferId, QPointer<OutgoingTransfer>> outgoing_;
    std::map<TransferId, QPointer<IncomingTransfer>> incoming_;
    TransferId nextId_ = 1;
};

}  // namespace jov::filexfer
