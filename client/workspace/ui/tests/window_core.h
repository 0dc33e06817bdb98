// Test support: a conference window wired as the view of a client core whose other outsides are
// the recording fakes, and helpers that bring the core into a state through server commands.
#pragma once

#include <QApplication>
#include <QMouseEvent>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "client/session/protocol/protocol.h"
#include "client/testing/recording_outside.h"
#include "client/workspace/ui/conference_wnd.h"

namespace jov::client::testing {

// The skins folder of the build tree.
std::filesystem::path buildSkinsDirectory();

struct WindowCore {
    WindowCore();

    RecordingServer server;
    RecordingNotices notices;
    CConferenceWnd window;
    ScriptedPrompts prompts;
    RecordingDialogs dialogs;
    RecordingEngines engines;
    ManualTimers timers;
    RecordingProgram program;
    FixedClock clock;
    ClientCore core;

    void dispatch(const protocol::ServerCommandBody& command);
    // Logged in as 10003 王小明, the window set up, shown and started, the start-up lock over,
    // three online users and one room of host 10011 赵六; the posted tab commands delivered.
    void open();
    // Host of "周会" with the given members joined by invitation.
    void becomeHost(const std::vector<std::pair<std::string, std::string>>& members);
    // Member of 赵六's room with the given other members, their media wired.
    void becomeMember(const std::vector<std::pair<std::string, std::string>>& others);
    std::vector<std::string> takeSent();
};

void click(QWidget& widget, QPoint at);
void sendMouse(QWidget& widget, QEvent::Type type, QPoint at, Qt::MouseButton button,
               Qt::MouseButtons held);
QPoint centreOf(const CConferenceWnd& window, int button);
// Delivers posted events (the button commands) and pending paints.
void settle();

}  // namespace jov::client::testing
