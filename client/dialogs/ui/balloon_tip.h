// The balloon tip: a borderless pop-up shaped like a speech balloon that shows a short text
// while the mouse rests over a registered control of its owner dialog, and goes away on a key,
// a click, or when the mouse leaves the control.
#pragma once

#include <QColor>
#include <QPointer>
#include <QRegion>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

#include "client/dialogs/ui/balloon_shape.h"

namespace jov::client {

inline constexpr const char* kCombiningRegionError = "ERROR in Combining Region";

class CBalloonTip : public QWidget {
    Q_OBJECT

  public:
    CBalloonTip();
    ~CBalloonTip() override;

    // Makes the balloon: hidden, borderless, `size` at 0, 0, owned by `owner`, shaped by the
    // union of ellipse and pointer, and starts relaying the events of the owner's window. When
    // the shape cannot be made, "ERROR in Combining Region" is reported and false returned.
    bool Create(QWidget* owner, QSize size = QSize(kBalloonWidth, kBalloonHeight));

    // Registers a control (once: a control already registered keeps its first entry). A colour
    // of 0 takes the current text colour. Colours are 0x00BBGGRR.
    bool AddTool(QWidget* control, const QString& text, uint32_t colour = 0);

    // One event of the owner's window. Create installs this as a filter for every widget of the
    // owner's window; an owner that routes its events itself may call it directly.
    void RelayEvent(QObject* receiver, QEvent* event);

    void SetFillColor(uint32_t colorref);
    // When set, a shown balloon moves with the mouse.
    void SetFollowMouse(bool follow) { follow_ = follow; }

    // Where an error message goes; a message box by default.
    void setErrorReporter(std::function<void(const QString&)> reporter) {
        reportError_ = std::move(reporter);
    }

    bool showing() const { return showing_; }
    QWidget* currentTool() const { return currentTool_; }
    const QString& currentText() const { return text_; }
    QColor textColor() const { return textColour_; }
    QColor fillColor() const { return fill_; }
    const BalloonShape& shape() const { return shape_; }
    // The union of ellipse and pointer; empty when it could not be made.
    QRegion balloonRegion() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Tool {
        QPointer<QWidget> control;
        QString text;
        QColor colour;
    };
    const Tool* toolAt(const QPoint& globalPosition) const;
    bool ownsEventsOf(QObject* receiver) const;
    void report(const QString& message);

    QPointer<QWidget> owner_;
    std::vector<Tool> tools_;
    QPointer<QWidget> currentTool_;
    bool showing_ = false;
    bool follow_ = false;
    QString text_;
    QColor textColour_{Qt::black};
    QColor fill_{249, 254, 188};
    QColor frame_{0, 0, 255};
    QSize size_{kBalloonWidth, kBalloonHeight};
    BalloonShape shape_ = balloonShape(kBalloonWidth, kBalloonHeight);
    std::function<void(const QString&)> reportError_;
};

}  // namespace jov::client
