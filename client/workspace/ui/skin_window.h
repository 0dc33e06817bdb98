// A borderless window painted from a skin: background, the 35 drawn buttons with their mouse
// handling, tooltips and window dragging, the on/off looks of tabs and mute buttons, the meeting
// title, the banner and the 16 video-pane captions. The conference window builds on it and adds
// its controls and the buttons' actions.
#pragma once

#include <QPixmap>
#include <QWidget>

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "client/workspace/ui/skin_button_mouse.h"
#include "client/workspace/ui/skin_buttons.h"
#include "client/workspace/ui/skin_files.h"
#include "paintkit/draw_if.h"

namespace jov::client {

// Where the window paints its texts (window coordinates).
inline constexpr int kTitleX = 218, kTitleY = 7, kTitleWidth = 200, kTitleHeight = 20;
inline constexpr int kBannerX = 318, kBannerY = 560;
inline constexpr int kCaptionWidth = 145, kCaptionHeight = 20;
inline constexpr int kCaptionCount = 16;
QRect videoCaptionRect(int window);  // column window mod 4, row window div 4

class SkinWindow : public QWidget {
    Q_OBJECT

  public:
    explicit SkinWindow(QWidget* parent = nullptr);
    ~SkinWindow() override;

    // Lays out the buttons, chooses the skin in `skinsDirectory` (see findSkinsDirectory), starts
    // the painter on it and loads the button strip and the slider images; the window takes the
    // background's size (800x600 when it is missing). False when the background or the strip
    // is missing: the window then paints plain colours and stays usable.
    bool loadSkin(const std::filesystem::path& skinsDirectory);

    const SkinFiles& skinFiles() const { return files_; }
    paintkit::CDrawIF& painter() { return painter_; }
    CSkinButtons& buttons() { return buttons_; }
    const CSkinButtons& buttons() const { return buttons_; }
    const QPixmap& buttonStrip() const { return strip_; }
    // The channels of the speaker slider (1) and the microphone slider (2), and the thumb.
    const QPixmap& sliderChannel(int slider) const { return slider == 1 ? slider1_ : slider2_; }
    const QPixmap& sliderThumb() const { return arrow_; }

    // Enabled flags per button (all set when the window is built). A button disabled while it
    // shows its hover or pressed image goes back to its normal look.
    void setButtonEnabled(int index, bool enabled);
    bool buttonEnabled(int index) const { return mouse_.enabled(index); }

    // The tab flags: `tab` (16 to 19) on, the other three off; repaints the four tabs.
    void selectTab(int tab);
    int selectedTab() const { return selectedTab_; }
    // The on/off looks of the speaker (button 30) and microphone (31) mute buttons.
    void setSpeakerMuted(bool muted);
    void setMicrophoneMuted(bool muted);
    bool speakerMuted() const { return speakerMuted_; }
    bool microphoneMuted() const { return microphoneMuted_; }

    // Texts are GBK, as the core keeps them.
    void setMeetingTitle(std::string_view gbk);
    void setBanner(std::string_view gbk);
    // Window 0 to 15; keeps at most 255 bytes.
    void setVideoLabel(int window, std::string_view gbk);
    const std::string& meetingTitle() const { return title_; }
    const std::string& videoLabel(int window) const;

    // Posts the button command for `index`, as the mouse does for a click (the window posts 17
    // and then 16 when it opens, so that the member list is shown).
    void postButtonCommand(int index);

  signals:
    // A click on an enabled button: the button command (message 0x2400 with the index). It is
    // delivered through the event queue, as a posted message is.
    void buttonCommand(int index);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void apply(const MouseEffects& effects, const QPointF& globalPosition);
    void repaintButton(int index);

    paintkit::CDrawIF painter_;
    CSkinButtons buttons_;
    SkinButtonMouse mouse_{buttons_};
    SkinFiles files_;
    QPixmap strip_, slider1_, slider2_, arrow_;

    int selectedTab_ = 16;
    bool speakerMuted_ = false;
    bool microphoneMuted_ = false;
    std::string title_, banner_;
    std::array<std::string, kCaptionCount> captions_;

    bool dragging_ = false;  // moving the window ourselves (no system move available)
    QPoint dragGrip_;        // the mouse's place in the window while dragging
};

}  // namespace jov::client
