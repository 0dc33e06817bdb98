// The skin slider: where a click or a drag puts the thumb, the notices it sends, the position
// query, and the bitmaps it draws.
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "paintkit/bmp_slider.h"

namespace paintkit {
namespace {

const QColor kChannel(200, 200, 200), kThumb(20, 90, 200);

class SliderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        QPixmap channel(100, 18), thumb(10, 16);
        channel.fill(kChannel);
        thumb.fill(kThumb);
        slider.Initialize(channel, thumb);
        slider.setGeometry(0, 0, 100, 18);
        slider.show();
    }

    void mouse(QEvent::Type type, int x, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(x, 9), slider.mapToGlobal(QPointF(x, 9)), Qt::LeftButton,
                          held, Qt::NoModifier);
        QApplication::sendEvent(&slider, &event);
    }

    CBmpSlider slider;
};

TEST_F(SliderTest, AClickOnTheChannelCentresTheThumbThere) {
    struct Case {
        int x, position;
    };
    // 90 pixels of travel for 100 steps; the thumb's middle goes to the click.
    for (const Case c : {Case{5, 0}, Case{50, 50}, Case{95, 100}, Case{0, 0}, Case{99, 100}}) {
        slider.setValue(c.position == 0 ? 60 : 0);
        QSignalSpy notices(&slider, &CBmpSlider::horizontalScroll);
        mouse(QEvent::MouseButtonPress, c.x, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, c.x, {});
        EXPECT_EQ(slider.GetPos(), c.position) << c.x;
        ASSERT_EQ(notices.count(), 2) << c.x;  // the move, then the end of it
        EXPECT_EQ(notices[0][0].toInt(), c.position);
        EXPECT_EQ(notices[1][0].toInt(), c.position);
    }
}

TEST_F(SliderTest, DraggingTheThumbKeepsTheGrip) {
    slider.setValue(20);
    const int grip = slider.thumbLeft() + 2;  // near the thumb's left edge
    QSignalSpy notices(&slider, &CBmpSlider::horizontalScroll);
    mouse(QEvent::MouseButtonPress, grip, Qt::LeftButton);
    EXPECT_EQ(slider.GetPos(), 20);  // taking the thumb does not move it
    mouse(QEvent::MouseMove, grip + 45, Qt::LeftButton);
    EXPECT_EQ(slider.GetPos(), 70);
    mouse(QEvent::MouseMove, grip + 500, Qt::LeftButton);
    EXPECT_EQ(slider.GetPos(), 100);
    mouse(QEvent::MouseButtonRelease, grip + 500, {});
    EXPECT_GE(notices.count(), 3);
    EXPECT_EQ(notices.back()[0].toInt(), 100);
}

TEST_F(SliderTest, KeysNotifyButSetValueIsSilent) {
    QSignalSpy notices(&slider, &CBmpSlider::horizontalScroll);
    slider.setValue(30);
    EXPECT_EQ(notices.count(), 0);
    EXPECT_EQ(slider.GetPos(), 30);
    QTest::keyClick(&slider, Qt::Key_Right);
    ASSERT_EQ(notices.count(), 1);
    EXPECT_EQ(notices[0][0].toInt(), 31);
}

TEST_F(SliderTest, DrawsTheChannelAndTheThumbAtItsPosition) {
    slider.setValue(50);
    const QImage image = slider.grab().toImage();
    EXPECT_EQ(slider.thumbLeft(), 45);
    EXPECT_EQ(image.pixelColor(50, 9), kThumb);
    EXPECT_EQ(image.pixelColor(20, 9), kChannel);
    EXPECT_EQ(image.pixelColor(80, 9), kChannel);
}

}  // namespace
}  // namespace paintkit
