// The TCP link to the meeting server on Qt Network, shared by the window client and the headless
// client: connecting (asynchronous; the result comes back through a callback), one read of at
// most 5000 bytes per notification handed over as one block, the close notice, sending a command
// in one write, and the connected mark that the teardown looks at.
#pragma once

#include <QObject>
#include <QTcpSocket>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "client/session/login_sequence.h"
#include "client/session/server_sender.h"

namespace jov::client::link {

// The errno value that a failed send on a socket in this state would have given: what the
// keep-alive's failure rule looks at.
int errnoOfSocketError(QAbstractSocket::SocketError error);

class ServerLink : public ServerSender, public LoginLink {
  public:
    struct Events {
        std::function<void(bool connected)> connectFinished;
        std::function<void(std::string_view block)> received;  // up to the first zero byte
        std::function<void()> closedByServer;                  // message 2027
    };

    ServerLink();
    ~ServerLink() override;
    ServerLink(const ServerLink&) = delete;
    ServerLink& operator=(const ServerLink&) = delete;

    void setEvents(Events events) { events_ = std::move(events); }
    // How long a connection attempt may take before it counts as failed.
    void setConnectTimeout(int milliseconds) { connectTimeoutMs_ = milliseconds; }
    // The dotted IPv4 address to connect from; empty for the system's choice.
    void setLocalAddress(std::string localAddress) { localAddress_ = std::move(localAddress); }

    // LoginLink: starts connecting to the address (dotted or a host name) and port.
    void open(std::string_view serverAddress, uint16_t port) override;
    // Closes the socket and clears the connected mark.
    void close() override;
    // The connected mark: set by a successful connection, cleared by close().
    bool connected() const { return connected_; }

    // ServerSender: the bytes in one write. Fails with an errno value when the connection is
    // not (or no longer) standing.
    SendResult send(std::string_view bytes) override;

    QTcpSocket& socket() { return *socket_; }

  private:
    void readOnce();
    void scheduleRead();
    void finishConnect(bool ok);

    QObject context_;  // owns the Qt objects; queued calls die with it
    QTcpSocket* socket_;
    QTimer* connectTimer_;
    Events events_;
    int connectTimeoutMs_ = 20000;
    std::string localAddress_;
    bool connecting_ = false;
    bool connected_ = false;
    bool readScheduled_ = false;
};

}  // namespace jov::client::link
