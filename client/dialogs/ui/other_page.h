// The settings sheet's "其它设置" page: the video frame rate, and the colour of the user's own
// chat lines, chosen by clicking the icon and shown as the sample text "聊天字体颜色" beside it.
#pragma once

#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <functional>
#include <optional>

#include "client/dialogs/local_settings.h"
#include "client/dialogs/ui/message_box_prompts.h"

namespace jov::client {

inline constexpr const char* kChatColourSample = "聊天字体颜色";

class COther : public QWidget {
    Q_OBJECT

  public:
    // Runs the colour dialog with `initial` preselected; nothing when it is cancelled.
    using ColourChooser = std::function<std::optional<QColor>(QWidget* parent, QColor initial)>;

    COther(LocalSettings& settings, MessageBoxPrompts& prompts, QWidget* parent = nullptr);

    QLabel& colourIcon() { return *icon_; }
    QLineEdit& frameRateField() { return *frameRate_; }
    // Where the sample text's top left corner is: 2 px right of the icon, 5 px below its top.
    QPoint samplePosition() const;

    // The icon's click: the colour dialog (black preselected); OK sets the chat colour at once;
    // either way the colour notice follows.
    void chooseColour();
    // The frame-rate field's check; shows the integer notice and keeps the focus on a refusal.
    std::optional<int> readFrameRate();

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    LocalSettings& settings_;
    MessageBoxPrompts& prompts_;
    QLabel* icon_ = nullptr;
    QLineEdit* frameRate_ = nullptr;
    ColourChooser chooseColour_;
};

// The colour dialog as the page runs it: modal, default options.
std::optional<QColor> runColourDialog(QWidget* parent, QColor initial);

uint32_t colorrefFrom(const QColor& colour);

}  // namespace jov::client
