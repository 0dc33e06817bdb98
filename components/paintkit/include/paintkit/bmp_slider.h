// The skin slider: a horizontal slider drawn from a channel bitmap and a thumb bitmap. It tells
// its owner about every move the user makes and answers the position query.
#pragma once

#include <QAbstractSlider>
#include <QPixmap>

namespace paintkit {

class CBmpSlider : public QAbstractSlider {
    Q_OBJECT

  public:
    // Range 0 to 100 and position 0 until told otherwise.
    explicit CBmpSlider(QWidget* parent = nullptr);

    // The channel is drawn over the whole control (scaled when the sizes differ); the thumb
    // moves along it. Null pixmaps draw a plain groove and thumb.
    void Initialize(const QPixmap& channel, const QPixmap& thumb);

    // The position query (the control's answer to message 0x400).
    int GetPos() const { return value(); }

    // Left edge of the thumb for the current position, in the control's coordinates.
    int thumbLeft() const;
    QSize thumbSize() const;
    QSize sizeHint() const override;

  signals:
    // The horizontal-scroll notice: sent for every position change made by the user (mouse,
    // keys, wheel) and once more when a mouse drag ends. Changes made by setValue are silent.
    void horizontalScroll(int position);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void sliderChange(SliderChange change) override;

  private:
    int valueAt(int x) const;
    void moveByUser(int position);

    QPixmap channel_;
    QPixmap thumb_;
    bool userChange_ = false;
    bool dragging_ = false;
    int grabOffset_ = 0;  // where in the thumb the drag took hold
};

}  // namespace paintkit
