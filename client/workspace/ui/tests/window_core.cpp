// Test support for the conference window over a recorded core.
#include "client/workspace/ui/tests/window_core.h"

#include <QCoreApplication>

#include "client/workspace/ui/skin_files.h"
#include "platform/text/gbk.h"

namespace jov::client::testing {

// Returns an empty path when no skins folder is found beside the test program.
std::filesystem::path buildSkinsDirectory() {
    const auto found = findSkinsDirectory(QCoreApplication::applicationDirPath().toStdString(), {});
    return found.value_or(std::filesystem::path());
}

// The core is declared after every outside it takes, so all of them are constructed before it. The
// window is attached only once the core exists.
WindowCore::WindowCore()
    : core(Outside{server, notices, window, prompts, dialogs, engines, timers, program, clock}) {
    window.attach(core);
}

void WindowCore::dispatch(const protocol::ServerCommandBody& command) {
    // The command is first formatted into server text, then fed through the same text entry the
    // core uses for server input.
    core.DispatchServerText(protocol::formatServerCommand(command));
}

void WindowCore::open() {
    window.setUp(buildSkinsDirectory());
    window.move(0, 0);
    window.show();
    core.setLogin(10003, "127.0.0.1", "");
    dispatch(protocol::LoginAccepted{G("王小明"), 0});
    core.startConferenceWindow();
    window.selectStartTabs();
    // Six ticks of the StartupLock timer end the start-up lock.
    for (int tick = 0; tick < 6; ++tick) core.onTimer(TimerId::StartupLock);
    dispatch(protocol::OnlineUsers{{{"10003", G("王小明"), 65, 52},
                                    {"10007", G("李四"), 65, 52},
                                    {"10009", G("张三"), 65, 52}}});
    dispatch(protocol::Rooms{{{G("设计评审"), "10011", "  ", G("赵六")}}});
    // Delivers the posted tab commands. Then the sent texts, engine calls and shown prompts are
    // discarded, so a test sees only what its own steps cause.
    settle();
    takeSent();
    engines.take();
    prompts.shown.clear();
}

void WindowCore::becomeHost(const std::vector<std::pair<std::string, std::string>>& members) {
    // The dialog's answer is set before the button is pressed, because pressing CreateMeeting asks
    // the dialogs for its input.
    dialogs.createAnswer = CreateMeetingInput{G("周会"), G("本周计划")};
    core.pressButton(SkinButton::CreateMeeting);
    // Raw server text, passed to DispatchServerText without formatting.
    core.DispatchServerText("150");
    for (const auto& [id, name] : members) {
        dispatch(protocol::InviteeJoined{id, G(name), false});
    }
    settle();
    takeSent();
    engines.take();
}

void WindowCore::becomeMember(const std::vector<std::pair<std::string, std::string>>& others) {
    window.roomList().selectAndShow(0);
    core.pressButton(SkinButton::Apply);
    dispatch(protocol::ApplicationAccepted{"", ""});
    std::vector<protocol::MemberEntry> entries = {{"10003", G("王小明")}};
    for (const auto& [id, name] : others) entries.push_back({id, G(name)});
    dispatch(protocol::Members{entries});
    std::vector<protocol::EndpointEntry> endpoints = {
        {"10011", "192.168.1.11", 6100, 0, 6108, 7100, 7200}};
    // The host's entry takes slot 0. Each other member gets the next slot, with ports offset by
    // it: the second other member gets slot 2, ports 6102 and 6110.
    int slot = 1;
    for (const auto& [id, name] : others) {
        endpoints.push_back({id, "192.168.1.20", 6100 + slot, slot, 6108 + slot, 7100, 7200});
        ++slot;
    }
    dispatch(protocol::MediaEndpoints{endpoints});
    settle();
    takeSent();
    engines.take();
}

std::vector<std::string> WindowCore::takeSent() {
    // A moved-from vector is valid but its contents are unspecified. clear makes sure the next
    // recording starts empty.
    std::vector<std::string> out = std::move(server.sent);
    server.sent.clear();
    return out;
}

void sendMouse(QWidget& widget, QEvent::Type type, QPoint at, Qt::MouseButton button,
               Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), QPointF(widget.mapToGlobal(at)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

void click(QWidget& widget, QPoint at) {
    sendMouse(widget, QEvent::MouseMove, at, Qt::NoButton, {});
    sendMouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseButtonRelease, at, Qt::LeftButton, {});
    settle();
}

QPoint centreOf(const CConferenceWnd& window, int button) {
    const paintkit::SkinButton& b = window.buttons().button(button);
    // An integer midpoint of the button's left and right and of its top and bottom.
    return QPoint((b.left + b.right) / 2, (b.top + b.bottom) / 2);
}

void settle() {
    // Posted events, such as the button commands, are delivered first, then the remaining events
    // and paints are processed.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

}  // namespace jov::client::testing
