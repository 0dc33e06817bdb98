// The viewing side: listens on the screen port, takes a connection only from the address of a
// member added and only with that member's user number in the hello, decodes the pictures and
// hands them to the display. A stop frame, a closed link or a damaged stream ends the view.
#pragma once

#include <QHostAddress>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <map>
#include <memory>

#include "picture_decoder.h"
#include "wire_format.h"

namespace jov::scrgrab {

// Where the pictures go: the viewer windows, or a recording fake in tests.
class ViewerDisplay {
  public:
    virtual ~ViewerDisplay() = default;
    virtual void showPicture(uint32_t sharerId, const QString& sharerName,
                             const QImage& picture) = 0;
    // The sharing ended (stopped, the link went, the member was removed): close its view.
    virtual void endSharing(uint32_t sharerId) = 0;
};

struct Member {
    uint32_t id = 0;
    QHostAddress address;
    QString name;
};

class Receiver : public QObject {
    Q_OBJECT
  public:
    explicit Receiver(ViewerDisplay& display, QObject* parent = nullptr);
    ~Receiver() override;

    // Null address: every IPv4 address. Port 0: one the system picks.
    bool listen(const QHostAddress& address, quint16 port);
    quint16 port() const { return server_.serverPort(); }

    void addMember(const Member& member);
    // Ends his sharing if it is on.
    void removeMember(uint32_t id);
    // The user closed the view: the link goes, and with it the sharer's stream to us.
    void closeSharing(uint32_t sharerId);

    struct Counts {
        uint64_t refused = 0;   // connections from a stranger or with a wrong hello
        uint64_t pictures = 0;  // pictures shown
        uint64_t keyFrames = 0;
        uint64_t keyRequests = 0;
    };
    const Counts& counts() const { return counts_; }

  private:
    struct Link {
        QPointer<QTcpSocket> socket;
        FrameReader reader{FrameReader::Start::hello};
        uint32_t sharerId = 0;  // set once the hello is accepted
        bool keyAsked = false;
        PictureDecoder decoder;
    };
    void accept();
    void read(QTcpSocket* socket);
    void handle(Link& link, const Frame& frame);
    void drop(QTcpSocket* socket, bool endView);
    const Member* memberAt(const QHostAddress& address, uint32_t id) const;

    ViewerDisplay& display_;
    QTcpServer server_;
    std::map<uint32_t, Member> members_;
    std::map<QTcpSocket*, std::unique_ptr<Link>> links_;
    Counts counts_;
};

}  // namespace jov::scrgrab
