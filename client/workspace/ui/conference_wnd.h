// The conference window: the skinned 800x600 window with its four list views behind the tab
// buttons, the chat input and view, the two volume sliders, the video panes' menu, and the
// button commands handed to the client core. It is also the core's ConferenceView: it shows
// what the core tells it and reports the user's choices; no rule of the meeting lives here.
#pragma once

#include <QImage>
#include <QPointer>
#include <QTextEdit>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "client/dialogs/ui/report_list.h"
#include "client/link/picture_hand_over.h"
#include "client/session/client_core.h"
#include "client/workspace/ui/recording_strip.h"
#include "client/workspace/ui/skin_window.h"
#include "client/workspace/video_panes.h"
#include "jovmenu/jmenu.h"
#include "paintkit/bmp_slider.h"

class QLineEdit;

namespace jov::client {

// Shows a menu at a screen position and returns the chosen command (0: none). The default runs
// the menu modally; tests choose without a screen.
using MenuRunner = std::function<int(jovmenu::JMenu& menu, const QPoint& at)>;
int runMenuAtCursor(jovmenu::JMenu& menu, const QPoint& at);

inline constexpr int kTitleStripHeight = 28;

class CConferenceWnd : public SkinWindow, public ConferenceView {
    Q_OBJECT

  public:
    explicit CConferenceWnd(QWidget* parent = nullptr);
    ~CConferenceWnd() override;

    // The core whose actions the buttons run. Before this the buttons do nothing.
    void attach(ClientCore& core);
    // Window set-up: the skin from `skinsDirectory`, the window's size and place, the controls
    // at their places; the member list is the one shown.
    void setUp(const std::filesystem::path& skinsDirectory);
    // Posts the tab commands 17 and then 16, so that the member list is shown, and activates
    // the window (the end of the window's start-up).
    void selectStartTabs();

    // Where no notification area exists, the hide button minimises the window instead of
    // hiding it, so the user never loses it.
    void setHideMinimises(bool minimise) { hideMinimises_ = minimise; }
    void setMenuRunner(MenuRunner runner) { runMenu_ = std::move(runner); }

    // Hides the window when it is shown, shows it otherwise (restored when it was minimised).
    // Without a notification area "hidden" means minimised.
    void toggleShown();
    bool shownToUser() const { return isVisible() && !(hideMinimises_ && isMinimized()); }

    // ConferenceView.
    void showOnlineUsers(std::span<const OnlineUserRow> rows) override;
    void showRooms(std::span<const RoomRow> rows, bool selectFirst) override;
    void showMembers(std::span<const MemberRow> rows) override;
    std::optional<size_t> selectedOnlineUser() const override;
    std::vector<size_t> checkedOnlineUsers() const override;
    std::optional<size_t> selectedRoom() const override;
    std::optional<size_t> selectedMember() const override;
    ListTab currentListTab() const override { return static_cast<ListTab>(selectedTab()); }
    void setButtonEnabled(SkinButton button, bool enabled) override;
    void showMuted(SkinButton button, bool muted) override;
    void showMeetingTitle(std::string_view title) override { setMeetingTitle(title); }
    void showVideoLabel(int window, std::string_view label) override {
        setVideoLabel(window, label);
    }
    void appendChat(std::string_view text, uint32_t colour, bool bold) override;
    void clearChatInput() override;
    void repaint() override { update(); }
    int displayColourDepth() const override;
    void beep(int frequencyHz, int milliseconds) override;

    // The window bridge the video engine draws the panes' pictures into and posts its messages
    // to. The engine must have let it go (every endpoint released, capture unloaded) before the
    // window is destroyed.
    JovWindow* videoWindow() { return pictures_.window(); }
    // The picture last drawn at `place` that the window shows there (nothing when none, or when
    // nothing is shown there any more), as the engine drew it, before scaling.
    std::optional<QImage> pictureAt(const VideoRect& place) const;
    // Told of every picture as it is taken over for painting (measurements of the panes).
    using PictureWatcher = std::function<void(const VideoRect& place, const QImage& picture)>;
    void setPictureWatcher(PictureWatcher watcher) { watchPictures_ = std::move(watcher); }

    // The controls, for the shell and for tests.
    ReportList& memberList() { return *lists_[0]; }
    ReportList& roomList() { return *lists_[1]; }
    ReportList& onlineUserList() { return *lists_[2]; }
    ReportList& fourthList() { return *lists_[3]; }
    // The list behind tab 16 to 19.
    ReportList& listOfTab(int tab) { return *lists_.at(static_cast<size_t>(tab - 16)); }
    QLineEdit& chatInput() { return *chatInput_; }
    QTextEdit& chatView() { return *chatView_; }
    // The volume sliders (0 to 100) start here, at the level as it is.
    static constexpr int kVolumeSliderStart = 80;
    paintkit::CBmpSlider& speakerSlider() { return *speaker_; }
    // The recording setting and the "● 录制中" indicator.
    RecordingStrip& recordingStrip() { return *recording_; }
    paintkit::CBmpSlider& microphoneSlider() { return *microphone_; }
    VideoPanes* panes() { return core_ != nullptr ? &core_->panes() : nullptr; }
    // The member rows whose check boxes are ticked, and the IDs they show (a chat's recipients).
    std::vector<size_t> checkedMembers() const;
    std::vector<std::string> checkedMemberIds() const;
    // The menu of a video pane as it is shown.
    std::unique_ptr<jovmenu::JMenu> buildPaneMenu();

  signals:
    // A right click on the title strip: the window's system menu (the shell answers it).
    void systemMenuRequested(const QPoint& globalPosition);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void onButtonCommand(int index);
    void showListTab(int tab);
    void sendChatInput();
    void openPaneMenu(int window);
    // The pictures handed over since the last call replace those at their places.
    void showHandedPictures();
    // Where pictures are shown now: the own preview and each member's visible place.
    std::vector<VideoRect> livePlaces() const;

    ClientCore* core_ = nullptr;
    std::vector<std::string> shownMemberIds_;  // the ID of each member row
    std::array<ReportList*, 4> lists_{};
    QLineEdit* chatInput_ = nullptr;
    QTextEdit* chatView_ = nullptr;
    paintkit::CBmpSlider* speaker_ = nullptr;
    RecordingStrip* recording_ = nullptr;
    paintkit::CBmpSlider* microphone_ = nullptr;
    bool hideMinimises_ = false;
    MenuRunner runMenu_ = runMenuAtCursor;

    struct ShownPicture {
        VideoRect place;
        QImage image;
    };
    std::vector<ShownPicture> shown_;  // the newest picture per place, on the GUI thread
    PictureWatcher watchPictures_;
    link::PictureHandOver pictures_;
};

}  // namespace jov::client
