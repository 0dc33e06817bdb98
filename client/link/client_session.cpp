// The client's session on Qt.
#include "client/link/client_session.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QTimer>

namespace jov::client::link {

// Collects the dotted address of each IPv4 entry on every interface that is not loopback. IPv6
// entries are skipped, and a machine with only loopback yields an empty list.
std::vector<std::string> localIpv4Addresses() {
    std::vector<std::string> addresses;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        if (interface.flags().testFlag(QNetworkInterface::IsLoopBack)) continue;
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) {
                addresses.push_back(entry.ip().toString().toStdString());
            }
        }
    }
    return addresses;
}

// The initialisers run in declaration order. core_ is handed link_, timers_ and the session
// itself, both as notification window and as program control, after link_ and timers_ are built.
// login_ is built next and gets core_ and link_.
ClientSession::ClientSession(const ShellParts& shell, const SessionSettings& settings)
    : settings_(settings),
      shell_(shell),
      timers_([this](int timer) { onTick(timer); }, settings.timerScale),
      core_(Outside{link_, *this, shell.view, shell.prompts, shell.dialogs, shell.engines, timers_,
                    *this, shell.clock}),
      login_(core_, link_, localIpv4Addresses, settings.tcpPort) {
    link_.setConnectTimeout(settings.connectTimeoutMs);
    link_.setLocalAddress(settings.mediaPorts.localAddress);
    // The three callbacks carry, in order: the connect result to the login, each received block to
    // the core's dispatcher, and message 2027. Each one ends with afterEvent.
    link_.setEvents(ServerLink::Events{[this](bool connected) {
                                           login_.connectFinished(connected);
                                           afterEvent();
                                       },
                                       [this](std::string_view block) {
                                           core_.DispatchServerText(block);
                                           afterEvent();
                                       },
                                       [this] {
                                           // Message 2027: only the conference window acts on it;
                                           // the login dialog lets its own time-out end the login.
                                           if (target_ == nullptr && core_.conferenceWindowOpen())
                                               core_.teardown();
                                           afterEvent();
                                       }});
    login_.setOnEnd([this](LoginEnd how) {
        if (onLoginEnd_) onLoginEnd_(how);
    });
}

// The timers are stopped before the members their callback uses are destroyed.
ClientSession::~ClientSession() {
    timers_.stopAll();
}

void ClientSession::post(LinkNotice notice, int parameter) {
    // Window messages are posted: the receiver handles them after the current dispatch.
    QTimer::singleShot(0, &context_, [this, notice, parameter] {
        if (target_ != nullptr) target_->post(notice, parameter);
        afterEvent();
    });
}

void ClientSession::PostedToLogin::post(LinkNotice notice, int parameter) {
    QTimer::singleShot(0, &session.context_, [this, notice, parameter] {
        session.loginWindow_.post(notice, parameter);
        session.afterEvent();
    });
}

void ClientSession::startConferenceWindow() {
    // Repeated calls do nothing.
    if (conferenceStarted_) return;
    conferenceStarted_ = true;
    // A null target makes later notices go nowhere, as the conference window ignores them.
    target_ = nullptr;
    core_.startConferenceWindow();
    MediaSocketSet& sockets = shell_.sockets;
    sockets.setServer(core_.session().serverAddress, settings_.udpPort);
    sockets.bind(settings_.mediaPorts,
                 [this](int port) { shell_.prompts.tell(protocol::portBindFailureMessage(port)); });
    // Only sockets that bound get an announcement timer.
    for (int j = 0; j < protocol::kMediaSocketCount; ++j) {
        if (sockets.bound(j)) {
            timers_.start(protocol::announcementTimer(j), protocol::kAnnouncementPeriodMs);
        }
    }
    afterEvent();
}

void ClientSession::endProgram() {
    // The flag makes the shell's end handler run at most once.
    if (ended_) return;
    ended_ = true;
    timers_.stopAll();
    if (onEndProgram_) onEndProgram_();
}

void ClientSession::onTick(int timer) {
    // Timer IDs from announcementTimer(0) up to, but not including,
    // announcementTimer(kMediaSocketCount) map to socket indexes 0 and upward. Other IDs go to the
    // core.
    if (timer == static_cast<int>(TimerId::Login)) {
        login_.onTimer();
    } else if (timer >= protocol::announcementTimer(0) &&
               timer < protocol::announcementTimer(protocol::kMediaSocketCount)) {
        shell_.sockets.announce(timer - protocol::announcementTimer(0), core_.session().ownId);
    } else {
        core_.onTimer(static_cast<TimerId>(timer));
    }
    afterEvent();
}

void ClientSession::afterEvent() {
    if (afterEvent_) afterEvent_();
}

}  // namespace jov::client::link
