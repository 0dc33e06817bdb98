// Test support: a meeting server that is a script. It listens on loopback, takes the client's
// connections, collects what each sends and writes exactly the bytes a test gives it.
#pragma once

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>

#include <string>
#include <vector>

namespace jov::client::testing {

class ScriptedServer {
  public:
    ScriptedServer();
    uint16_t port() const { return server_.serverPort(); }

    // Waits (running the event loop) until the n-th connection (1-based) has sent at least
    // `bytes` bytes in all.
    bool waitForConnections(int count);
    bool waitForBytes(int connection, size_t bytes);
    // What connection n (1-based) sent so far.
    std::string received(int connection) const;
    // Writes to the newest connection.
    void send(const std::string& bytes);
    // Closes the newest connection from the server's side.
    void closeNewest();
    int connections() const { return static_cast<int>(sockets_.size()); }

  private:
    QTcpServer server_;
    std::vector<QTcpSocket*> sockets_;
    std::vector<QByteArray> received_;
};

}  // namespace jov::client::testing
