// The conference window: controls, button commands, and the core's view.
#include "client/workspace/ui/conference_wnd.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTextCursor>

#include <algorithm>
#include <cstring>

#include "client/dialogs/ui/window_text.h"
#include "client/workspace/chat.h"
#include "client/workspace/ui/skin_button_table.h"
#include "paintkit/draw_if.h"

namespace jov::client {

namespace {

// Places of the controls (window coordinates).
const QRect kListArea(584, 55, 209, 226);
// Fixed window coordinates for the chat input, chat view and the two volume sliders, which sit
// side by side at y 530.
const QRect kChatInputArea(587, 396, 154, 18);
const QRect kChatViewArea(586, 310, 203, 78);
const QRect kSpeakerSliderArea(605, 530, 76, 18);
const QRect kMicrophoneSliderArea(711, 530, 77, 18);

// The chat button's index serves both the button dispatch and the Enter key in keyPressEvent.
constexpr int kChatButton = static_cast<int>(SkinButton::SendChat);
// Button indices 0 to 7 are the video panes, and onButtonCommand sends them to the pane menu.
constexpr int kPaneCount = 8;

// The buttons whose action is the core's.
bool isCoreButton(int index) {
    // Only these indices reach core_->pressButton. The window handles others itself, or they do
    // nothing.
    switch (static_cast<SkinButton>(index)) {
        case SkinButton::CreateMeeting:
        case SkinButton::SendOut:
        case SkinButton::Apply:
        case SkinButton::LeaveMeeting:
        case SkinButton::SendFile:
        case SkinButton::LeaveMessage:
        case SkinButton::ScreenCapture:
        case SkinButton::CandidateHost:
        case SkinButton::Speaker:
        case SkinButton::Microphone:
        case SkinButton::Invite:
            return true;
        default:
            return false;
    }
}

bool isEnter(const QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// List cells show IDs and names without the padding they carry on the wire.
QString cellText(std::string_view gbk) {
    // Trimming drops the wire padding, so "   10007" shows as "10007".
    return fromGbk(gbk).trimmed();
}

QIcon listIcon(const char* name) {
    return QIcon(QStringLiteral(":/jov/") + QString::fromLatin1(name));
}

}  // namespace

// The chosen command id is whatever TrackPopup returns, and openPaneMenu acts only on the four
// pane commands.
int runMenuAtCursor(jovmenu::JMenu& menu, const QPoint& at) {
    return menu.TrackPopup(at);
}

// The constructor builds the four lists, the chat input and view, both sliders and the recording
// strip. It also gives pictures_ two callbacks that run on engine threads.
CConferenceWnd::CConferenceWnd(QWidget* parent)
    : SkinWindow(parent),
      // Both run on engine threads: they only queue work for the GUI thread (dropped by Qt if
      // the window is gone by then).
      pictures_(
          [this] {
              // This callback only queues showHandedPictures on the GUI thread, where the handed
              // pictures are drained.
              QMetaObject::invokeMethod(
                  this, [this] { showHandedPictures(); }, Qt::QueuedConnection);
          },
          [this](uint32_t message, uintptr_t memberId, intptr_t) {
              if (!VideoPanes::isPaneMessage(message)) return;  // 2031 among them
              QMetaObject::invokeMethod(
                  this,
                  [this, message, memberId] {
                      // core_ is checked on the GUI thread when the queued call runs, since attach
                      // may not have happened yet.
                      if (core_ != nullptr) core_->panes().onPaneMessage(message, memberId);
                  },
                  Qt::QueuedConnection);
          }) {
    setWindowTitle(QString::fromLatin1("JOV"));
    setWindowIcon(QIcon(QStringLiteral(":/jov/jov.png")));

    // Members (1013), rooms (1014), online users (1015) and the fourth list (1016).
    lists_[0] = new ReportList({{QStringLiteral("   ID   "), 50},
                                {QStringLiteral("    姓名   "), 50},
                                {QStringLiteral("  角色  "), 50}},
                               true, this);
    lists_[1] = new ReportList({{QStringLiteral("  会议名称   "), 50},
                                {QStringLiteral("主持人ID"), 50},
                                {QStringLiteral("主持人姓名"), 50}},
                               false, this);
    lists_[2] = new ReportList({{QStringLiteral("  ID   "), 30}, {QStringLiteral("  姓名  "), 50}},
                               true, this);
    lists_[3] = new ReportList({{QStringLiteral("  ID   "), 30}, {QStringLiteral("  姓名  "), 50}},
                               false, this);
    // All four lists share kListArea and start hidden; showListTab makes exactly one visible. The
    // event filter lets Enter inside a list send the chat input.
    for (ReportList* list : lists_) {
        list->setPalette(QApplication::palette());  // not the skinned window's black
        list->setGeometry(kListArea);
        list->hide();
        list->installEventFilter(this);
    }

    chatInput_ = new QLineEdit(this);
    chatInput_->setPalette(QApplication::palette());
    // The validator holds the input within kChatInputLimit, and the line edit owns it.
    chatInput_->setValidator(new GbkByteLimit(kChatInputLimit, chatInput_));
    chatInput_->setFrame(false);
    chatInput_->setGeometry(kChatInputArea);
    // Installing the filter routes Enter in the input to sendChatInput through eventFilter.
    chatInput_->installEventFilter(this);

    chatView_ = new QTextEdit(this);
    chatView_->setPalette(QApplication::palette());
    chatView_->setReadOnly(true);
    chatView_->setFrameShape(QFrame::NoFrame);
    chatView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    chatView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chatView_->setGeometry(kChatViewArea);
    chatView_->installEventFilter(this);

    speaker_ = new paintkit::CBmpSlider(this);
    microphone_ = new paintkit::CBmpSlider(this);
    speaker_->setGeometry(kSpeakerSliderArea);
    microphone_->setGeometry(kMicrophoneSliderArea);
    // Both sliders start at the same kVolumeSliderStart value.
    speaker_->setValue(kVolumeSliderStart);
    microphone_->setValue(kVolumeSliderStart);

    recording_ = new RecordingStrip(this);

    // Every skin button click arrives through buttonCommand and is sorted in onButtonCommand.
    connect(this, &SkinWindow::buttonCommand, this, &CConferenceWnd::onButtonCommand);
}

CConferenceWnd::~CConferenceWnd() = default;

void CConferenceWnd::attach(ClientCore& core) {
    core_ = &core;
}

// The sliders are initialised after loadSkin, with channel 1 for the speaker and 2 for the
// microphone. Of the lists, only the member list is shown at first.
void CConferenceWnd::setUp(const std::filesystem::path& skinsDirectory) {
    loadSkin(skinsDirectory);
    speaker_->Initialize(sliderChannel(1), sliderThumb());
    microphone_->Initialize(sliderChannel(2), sliderThumb());
    for (ReportList* list : lists_) list->hide();
    memberList().show();
    chatInput_->show();
    chatView_->show();
}

void CConferenceWnd::selectStartTabs() {
    postButtonCommand(17);
    postButtonCommand(16);
    activateWindow();
    raise();
}

void CConferenceWnd::toggleShown() {
    // A window the user can see is minimised or hidden depending on hideMinimises_. Otherwise a
    // minimised window is restored, a hidden one is shown, and either way it is brought to the
    // front.
    if (shownToUser()) {
        if (hideMinimises_) {
            showMinimized();
        } else {
            hide();
        }
        return;
    }
    if (isMinimized()) {
        showNormal();
    } else {
        show();
    }
    activateWindow();
    raise();
}

// ---- button commands (message 0x2400) ------------------------------------------------------

void CConferenceWnd::onButtonCommand(int index) {
    // Out-of-range indices are dropped. The order of the checks sorts panes first, then list tabs,
    // chat, hide, exit, and finally the core's buttons.
    if (index < 0 || index >= kSkinButtonCount) return;
    if (index < kPaneCount) {
        openPaneMenu(index);
    } else if (index >= kFirstListTab && index <= kLastListTab) {
        showListTab(index);
    } else if (index == kChatButton) {
        sendChatInput();
    } else if (index == kHideButton) {
        toggleShown();
    } else if (index == kExitButton) {
        // Exit goes to the core; with no core attached the button does nothing.
        if (core_ != nullptr) core_->userExit();
    } else if (isCoreButton(index) && core_ != nullptr) {
        core_->pressButton(static_cast<SkinButton>(index));
    }
    // 8 to 15 and the whiteboard (28) do nothing.
}

void CConferenceWnd::showListTab(int tab) {
    // Only the chosen tab's list stays visible; every other tab's list is hidden.
    for (int other = kFirstListTab; other <= kLastListTab; ++other) {
        listOfTab(other).setVisible(other == tab);
    }
    selectTab(tab);
}

void CConferenceWnd::sendChatInput() {
    if (core_ == nullptr) return;
    // Recipients are the IDs of checked member rows, possibly none; sendChat receives them with
    // the GBK text of the input.
    const std::vector<std::string> recipients = checkedMemberIds();
    core_->sendChat(toGbk(chatInput_->text()), recipients);
}

std::unique_ptr<jovmenu::JMenu> CConferenceWnd::buildPaneMenu() {
    auto menu = std::make_unique<jovmenu::JMenu>(this);
    // The six items are Pause, a separator, Enlarge, Reset, another separator and SendFile.
    menu->SetTotalItems(6);
    menu->SetMenuBitmap(QPixmap(QStringLiteral(":/jov/menu_side_pane.png")));
    menu->SetBitmapDimension(QSize(20, 100));
    menu->SetExtensionColor(657930);
    const QIcon icon(QStringLiteral(":/jov/menu_item.png"));
    const auto add = [&](int command, const QString& text) {
        jovmenu::JMenuItemData item;
        item.SetItemIcon(icon);
        // An empty text turns the item into a separator instead of a labelled entry.
        if (text.isEmpty()) {
            item.SetSeperator(1);
        } else {
            item.SetItemText(text);
        }
        menu->InsertOwnerDrawnMenuItem(command, item, 1);
    };
    // Both separators share command 1036, which openPaneMenu's switch ignores.
    constexpr int kSeparator = 1036;
    add(static_cast<int>(PaneCommand::Pause), QStringLiteral("暂停"));
    add(kSeparator, {});
    add(static_cast<int>(PaneCommand::Enlarge), QStringLiteral("图像放大"));
    add(static_cast<int>(PaneCommand::Reset), QStringLiteral("复位图像"));
    add(kSeparator, {});
    add(static_cast<int>(PaneCommand::SendFile), QStringLiteral("发送文件"));
    return menu;
}

void CConferenceWnd::openPaneMenu(int window) {
    VideoPanes* panes = this->panes();
    // A pane that offers no menu, or a missing panes object, ends here without building a menu.
    if (panes == nullptr || !panes->offersMenu(window)) return;
    // The pane is selected before the menu runs, so the chosen command acts on this window.
    panes->select(window);
    auto menu = buildPaneMenu();
    const int chosen = runMenu_(*menu, QCursor::pos());
    // Any other result, including a separator's id or a dismissed menu, does nothing.
    switch (static_cast<PaneCommand>(chosen)) {
        case PaneCommand::Pause:
        case PaneCommand::Enlarge:
        case PaneCommand::Reset:
        case PaneCommand::SendFile:
            panes->run(static_cast<PaneCommand>(chosen));
            break;
        default:
            break;
    }
}

// ---- keys and mouse --------------------------------------------------------------------

void CConferenceWnd::keyPressEvent(QKeyEvent* event) {
    // Enter posts the chat button's command, taking the same path as a click on it.
    if (isEnter(event)) {
        postButtonCommand(kChatButton);
        return;
    }
    // Esc never closes the window.
    if (event->key() == Qt::Key_Escape) return;
    SkinWindow::keyPressEvent(event);
}

bool CConferenceWnd::eventFilter(QObject* watched, QEvent* event) {
    // Enter anywhere in the window sends the chat input and goes no further.
    if (isEnter(event)) {
        // Returning true stops the child control, such as the line edit, from also handling Enter.
        sendChatInput();
        return true;
    }
    return SkinWindow::eventFilter(watched, event);
}

void CConferenceWnd::contextMenuEvent(QContextMenuEvent* event) {
    // A right-click in the title strip asks for the system menu at the global cursor position
    // instead of the window's own menu.
    if (event->pos().y() < kTitleStripHeight) {
        emit systemMenuRequested(event->globalPos());
        event->accept();
        return;
    }
    SkinWindow::contextMenuEvent(event);
}

void CConferenceWnd::closeEvent(QCloseEvent* event) {
    // As the window's cancel action: nothing. The exit button or the tray ends the program.
    event->ignore();
}

// ---- ConferenceView ----------------------------------------------------------------------

void CConferenceWnd::showOnlineUsers(std::span<const OnlineUserRow> rows) {
    // Row 0 is selected and the list takes focus after each refill.
    std::vector<QStringList> cells;
    for (const OnlineUserRow& row : rows) cells.push_back({cellText(row.id), cellText(row.name)});
    onlineUserList().setRows(cells);
    onlineUserList().selectAndShow(0);
    onlineUserList().setFocus();
}

void CConferenceWnd::showRooms(std::span<const RoomRow> rows, bool selectFirst) {
    std::vector<QStringList> cells;
    std::vector<QIcon> icons;
    const QIcon room = listIcon("list_room.png");
    for (const RoomRow& row : rows) {
        cells.push_back({cellText(row.name), cellText(row.hostId), cellText(row.hostName)});
        icons.push_back(room);
    }
    roomList().setRows(cells, icons);
    // The room list keeps its current selection unless selectFirst is set.
    if (selectFirst) roomList().selectAndShow(0);
}

void CConferenceWnd::showMembers(std::span<const MemberRow> rows) {
    std::vector<QStringList> cells;
    std::vector<QIcon> icons;
    const QIcon host = listIcon("list_host.png");
    const QIcon member = listIcon("list_member.png");
    // The IDs are rebuilt with each refill and kept padded, so checkedMemberIds maps checked row
    // numbers to the IDs of the rows now shown.
    shownMemberIds_.clear();
    for (const MemberRow& row : rows) {
        shownMemberIds_.push_back(row.id);
        cells.push_back({cellText(row.id), cellText(row.name), cellText(row.role)});
        // Icon 0 marks the host; every other value shows the member icon.
        icons.push_back(row.icon == 0 ? host : member);
    }
    memberList().setRows(cells, icons);
}

// lists_ index 2 is the online users, 1 the rooms and 0 the members, matching the constructor.
std::optional<size_t> CConferenceWnd::selectedOnlineUser() const {
    return lists_[2]->selectedRow();
}
std::vector<size_t> CConferenceWnd::checkedOnlineUsers() const {
    return lists_[2]->checkedRows();
}
std::optional<size_t> CConferenceWnd::selectedRoom() const {
    return lists_[1]->selectedRow();
}
std::optional<size_t> CConferenceWnd::selectedMember() const {
    return lists_[0]->selectedRow();
}
std::vector<size_t> CConferenceWnd::checkedMembers() const {
    return lists_[0]->checkedRows();
}

std::vector<std::string> CConferenceWnd::checkedMemberIds() const {
    std::vector<std::string> ids;
    for (size_t row : checkedMembers()) {
        // Checked rows beyond the stored IDs are skipped rather than read out of range.
        if (row < shownMemberIds_.size()) ids.push_back(shownMemberIds_[row]);
    }
    return ids;
}

void CConferenceWnd::setButtonEnabled(SkinButton button, bool enabled) {
    SkinWindow::setButtonEnabled(static_cast<int>(button), enabled);
}

void CConferenceWnd::showMuted(SkinButton button, bool muted) {
    if (button == SkinButton::Speaker) {
        setSpeakerMuted(muted);
        // The painter's volume flag is 1 when muted and 0 otherwise; the microphone branch does
        // the same for input.
        painter().SetVolumeOut(muted ? 1 : 0);
    } else if (button == SkinButton::Microphone) {
        setMicrophoneMuted(muted);
        painter().SetVolumeIn(muted ? 1 : 0);
    }
}

void CConferenceWnd::appendChat(std::string_view text, uint32_t colour, bool bold) {
    // Text is always added at the end with its own colour and weight, so earlier lines keep their
    // formats.
    QTextCursor cursor(chatView_->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setForeground(paintkit::colorFromColorref(colour));
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    format.setFontUnderline(false);
    cursor.insertText(fromGbkLines(text), format);
    // The caret after the inserted text, nothing selected, and the end in view.
    chatView_->setTextCursor(cursor);
    chatView_->ensureCursorVisible();
    chatView_->verticalScrollBar()->setValue(chatView_->verticalScrollBar()->maximum());
}

void CConferenceWnd::clearChatInput() {
    chatInput_->clear();
}

void CConferenceWnd::beep(int /*frequencyHz*/, int /*milliseconds*/) {
    // The requested frequency and length are not used.
    QApplication::beep();  // the desktop's own sound: pitch and length are its to choose
}

// The list holds the preview place when a video device is available, plus the place of every video
// window that is not hidden; it is empty with no core.
std::vector<VideoRect> CConferenceWnd::livePlaces() const {
    std::vector<VideoRect> places;
    if (core_ == nullptr) return places;
    if (core_->session().videoDeviceAvailable) places.push_back(core_->panes().previewRect());
    for (const VideoWindowEntry& entry : core_->media().videoWindows()) {
        if (!entry.hidden) places.push_back(entry.rect);
    }
    return places;
}

void CConferenceWnd::showHandedPictures() {
    for (link::HandedPicture& handed : pictures_.take()) {
        // Each handed picture is packed BGR, width times 3 bytes per row: a 276-wide picture gives
        // 828-byte rows. Since QImage scan lines may be padded, the rows are copied one at a time.
        QImage image(handed.width, handed.height, QImage::Format_BGR888);
        const size_t row = static_cast<size_t>(handed.width) * 3;
        for (int r = 0; r < handed.height; ++r) {
            std::memcpy(image.scanLine(r), handed.bgr.data() + row * static_cast<size_t>(r), row);
        }
        if (watchPictures_) watchPictures_(handed.place, image);
        // Only one picture is kept per place, and a newer one replaces the older one there.
        auto same = std::find_if(shown_.begin(), shown_.end(),
                                 [&](const ShownPicture& p) { return p.place == handed.place; });
        if (same != shown_.end()) {
            same->image = std::move(image);
        } else {
            shown_.push_back({handed.place, std::move(image)});
        }
        // Only the picture's own rectangle is repainted.
        update(handed.place.x, handed.place.y, handed.place.width, handed.place.height);
    }
}

std::optional<QImage> CConferenceWnd::pictureAt(const VideoRect& place) const {
    const auto live = livePlaces();
    // A picture is returned only while its place is still live; a stale one in shown_ yields
    // nothing.
    if (std::find(live.begin(), live.end(), place) == live.end()) return std::nullopt;
    for (const ShownPicture& picture : shown_) {
        if (picture.place == place) return picture.image;
    }
    return std::nullopt;
}

void CConferenceWnd::paintEvent(QPaintEvent* event) {
    SkinWindow::paintEvent(event);
    // A picture stays only where video is still shown: a member released, hidden or moved
    // leaves nothing behind, as the window's own repaint covered a picture drawn on it.
    const auto live = livePlaces();
    // Pictures whose place is no longer live are dropped before drawing, so shown_ never outgrows
    // the live places for long.
    std::erase_if(shown_, [&](const ShownPicture& picture) {
        return std::find(live.begin(), live.end(), picture.place) == live.end();
    });
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const ShownPicture& picture : shown_) {
        const VideoRect& p = picture.place;
        painter.drawImage(QRect(p.x, p.y, p.width, p.height), picture.image);
    }
}

int CConferenceWnd::displayColourDepth() const {
    const QScreen* shown = screen();
    // With no screen the depth is taken as 24.
    return shown != nullptr ? shown->depth() : 24;
}

}  // namespace jov::client
