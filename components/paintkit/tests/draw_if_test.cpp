// The skin painter: bitmaps found only inside the skin's folder, plain-colour fallbacks, the
// on/off and state images of buttons, GBK status texts in their box and colour.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

#include "paintkit/draw_if.h"

namespace paintkit {
namespace {

// Fill of the skin's background; pixel checks compare against it to tell the bitmap from the
// plain-colour fallback.
const QColor kGround(10, 120, 200);
// Colours of strip images 0, 1 and 2, all different, so one pixel shows which image a button was
// drawn from.
const QColor kImages[] = {QColor(250, 0, 0), QColor(0, 250, 0), QColor(0, 0, 250)};

// Each test gets a temporary skins root with one skin folder, s1, holding a 40x30 background, a
// three-image button strip and a file that is not an image.
class SkinRoot : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        QDir(root.path()).mkpath(QStringLiteral("s1"));
        // The background is smaller than the 50x40 canvases used below, so a test can check what
        // DrawBase paints beyond it.
        QImage ground(40, 30, QImage::Format_RGB32);
        ground.fill(kGround);
        ASSERT_TRUE(ground.save(path("s1/bg.png")));
        // A strip with a 10x8 button's three images side by side at (0, 0).
        QImage strip(30, 8, QImage::Format_RGB32);
        QPainter p(&strip);
        for (int image = 0; image < 3; ++image) {
            p.fillRect(QRect(10 * image, 0, 10, 8), kImages[image]);
        }
        // Painting is ended before the strip is saved.
        p.end();
        ASSERT_TRUE(strip.save(path("s1/strip.png")));
        // A file with an image name but text inside, so loading must fail on content and not only
        // on a missing file.
        QFile text(path("s1/notimage.png"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("not an image");
    }

    QString path(const QString& relative) const { return QDir(root.path()).filePath(relative); }

    QTemporaryDir root;
};

// A 10x8 button at (2, 3) to (12, 11), exclusive on the right and bottom, with source (0, 0):
// imageX(i) = 0 + 10 * i lands exactly on strip image i.
SkinButton tenByEight() {
    SkinButton button;
    button.left = 2;
    button.top = 3;
    button.right = 12;
    button.bottom = 11;
    button.kind = kOnOffButton;
    return button;
}

// White, so any pixel a draw call leaves alone still reads white.
QImage canvas(int width = 50, int height = 40) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

TEST_F(SkinRoot, LoadsBitmapsOnlyFromInsideTheSkin) {
    CDrawIF painter(root.path());
    struct Case {
        const char* skin;
        const char* file;
        bool loads;
    };
    // The failing cases cover the name "error", a missing file, an unreadable file, climbing out
    // with ".." by either slash, an empty or "error" skin, and an empty file name.
    const Case cases[] = {
        {"s1", "bg.png", true},
        {"s1", "error", false},
        {"s1", "missing.png", false},
        {"s1", "notimage.png", false},
        {"s1", "../s1/bg.png", false},
        {"s1", "..\\s1\\bg.png", false},
        {"", "bg.png", false},
        {"error", "bg.png", false},
        {"s1", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            !painter.LoadOurBitmap(QString::fromUtf8(c.skin), QString::fromUtf8(c.file)).isNull(),
            c.loads)
            << c.skin << " / " << c.file;
    }
    // An absolute path is refused even when it points at the skin's own background.
    EXPECT_TRUE(
        painter.LoadOurBitmap(QStringLiteral("s1"), path("s1/bg.png")).isNull());  // absolute
}

TEST_F(SkinRoot, MissingBitmapsDrawPlainColours) {
    CDrawIF painter(root.path());
    QImage surface = canvas();
    // Init reports false because the background is named "error" and the strip is missing, yet the
    // drawing below still paints.
    EXPECT_FALSE(painter.Init(&surface, QStringLiteral("s1"), QStringLiteral("error"),
                              QStringLiteral("error"), QStringLiteral("missing.png")));
    QPainter p(&surface);
    painter.DrawBase(p, 50, 40, 1);
    painter.DrawButton(p, tenByEight(), 1, 1);
    p.end();
    // The fallback base must cover the whole area: not white, and the same at (30, 30) and at (0,
    // 0).
    const QColor base = surface.pixelColor(30, 30);
    EXPECT_NE(base, QColor(Qt::white));
    EXPECT_EQ(surface.pixelColor(0, 0), base);
    // (7, 7) lies inside the button's rectangle, where the plain face must differ from the base.
    EXPECT_NE(surface.pixelColor(7, 7), base);  // the plain button face
}

TEST_F(SkinRoot, BaseAndButtonsComeFromTheSkin) {
    CDrawIF painter(root.path());
    QImage surface = canvas();
    ASSERT_TRUE(painter.Init(&surface, QStringLiteral("s1"), QStringLiteral("bg.png"),
                             QStringLiteral("bg.png"), QStringLiteral("strip.png")));
    // Each draw goes on a fresh white canvas, so one case never sees another's pixels.
    const auto drawn = [&](auto draw) {
        QImage image = canvas();
        QPainter p(&image);
        draw(p);
        return image;
    };
    const QImage base = drawn([&](QPainter& p) { painter.DrawBase(p, 50, 40, 1); });
    EXPECT_EQ(base.pixelColor(5, 5), kGround);
    // (45, 35) is past the 40x30 background but inside 50x40, so DrawBase fills the rest with a
    // plain colour.
    EXPECT_NE(base.pixelColor(45, 35), kGround);  // beyond the background: plain colour
    EXPECT_NE(base.pixelColor(45, 35), QColor(Qt::white));

    SkinButton button = tenByEight();
    struct Case {
        int mode, on, state;
        QColor expected;
    };
    // Mode 1 follows `on` and ignores the state: on = 7 with state 2 still gives image 1. Mode 0
    // follows the state and ignores `on`: state 2 gives image 2 though on is 0.
    const Case cases[] = {
        {1, 0, 0, kImages[0]}, {1, 1, 0, kImages[1]}, {1, 7, 2, kImages[1]},
        {0, 0, 2, kImages[2]}, {0, 1, 1, kImages[1]},
    };
    for (const Case& c : cases) {
        button.state = c.state;
        const QImage image =
            drawn([&](QPainter& p) { painter.DrawButton(p, button, c.mode, c.on); });
        // (2, 3) is the top-left pixel and (11, 10) the bottom-right one of the button; (12, 10)
        // is the first pixel past the exclusive right edge.
        EXPECT_EQ(image.pixelColor(2, 3), c.expected) << c.mode << c.on << c.state;
        EXPECT_EQ(image.pixelColor(11, 10), c.expected);
        EXPECT_EQ(image.pixelColor(12, 10), QColor(Qt::white));  // right edge excluded
    }
}

// Red is the low byte and blue the third: 0x123456 reads as red 0x56, green 0x34, blue 0x12.
TEST(ColorFromColorref, ReadsBlueGreenRed) {
    EXPECT_EQ(colorFromColorref(0xFF), QColor(255, 0, 0));
    EXPECT_EQ(colorFromColorref(0xFF0000), QColor(0, 0, 255));
    EXPECT_EQ(colorFromColorref(0x00FF00), QColor(0, 255, 0));
    EXPECT_EQ(colorFromColorref(0x123456), QColor(0x56, 0x34, 0x12));
}

TEST(DrawStatus, GbkTextInItsColourInsideItsBox) {
    CDrawIF painter;
    QImage image = canvas(120, 40);
    QPainter p(&image);
    // "国国国国国" in GBK, in red, in a box narrower than the text.
    painter.DrawStatus(p, 10, 5, 40, 20, "\xB9\xFA\xB9\xFA\xB9\xFA\xB9\xFA\xB9\xFA", 0xFF, 0xFF, 0,
                       18);
    p.end();
    int red = 0, outside = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c == QColor(Qt::white)) {
                continue;
            }
            // The box ends at x + width = 50 and y + height = 25, both exclusive.
            const bool inBox = x >= 10 && x < 50 && y >= 5 && y < 25;
            outside += inBox ? 0 : 1;
            // Only strongly red pixels count, so the softer pixels at the glyphs' edges neither
            // help nor spoil the count.
            red += (c.red() > 200 && c.green() < 60 && c.blue() < 60) ? 1 : 0;
        }
    }
    EXPECT_GT(red, 30);  // the glyphs are there, in red (not boxes of a missing font)
    EXPECT_EQ(outside, 0);

    // An empty text draws nothing.
    QImage empty = canvas(120, 40);
    QPainter q(&empty);
    painter.DrawStatus(q, 10, 5, 40, 20, "", 0xFF, 0xFF, 0, 18);
    q.end();
    // Equal to a fresh white canvas means not one pixel was touched.
    EXPECT_EQ(empty, canvas(120, 40));
}

TEST(DrawStatus, MuteIndicatorsReachTheObserver) {
    CDrawIF painter;
    std::vector<std::pair<VolumeChannel, bool>> heard;
    painter.setVolumeObserver(
        [&](VolumeChannel channel, bool muted) { heard.emplace_back(channel, muted); });
    // The observer hears every call in order, the microphone's unmute included, while the getters
    // hold only the latest state.
    painter.SetVolumeOut(1);
    painter.SetVolumeIn(1);
    painter.SetVolumeIn(0);
    EXPECT_TRUE(painter.speakerMuted());
    EXPECT_FALSE(painter.microphoneMuted());
    const std::vector<std::pair<VolumeChannel, bool>> expected{{VolumeChannel::Speaker, true},
                                                               {VolumeChannel::Microphone, true},
                                                               {VolumeChannel::Microphone, false}};
    EXPECT_EQ(heard, expected);
}

}  // namespace
}  // namespace paintkit
