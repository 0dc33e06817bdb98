// The default skin, as drawn by the generator and as committed: sizes, every button's images
// in the strip, distinct states, and a background that shows each push button exactly as the
// strip's normal image does (the window restores a button's look from the strip).
#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

#include "client/workspace/ui/skin_art/skin_art.h"
#include "client/workspace/ui/skin_button_table.h"
#include "client/workspace/ui/skin_files.h"
#include "paintkit/draw_if.h"

namespace jov::skins {
namespace {

using paintkit::SkinButton;

// Cuts the index-th image of b out of the strip at imageX(index) on row sourceY. Converting to
// RGB32 puts both sides of every comparison in one pixel format, since QImage equality also looks
// at format.
QImage image(const QImage& from, const SkinButton& b, int index) {
    return from.copy(b.imageX(index), b.sourceY, b.width(), b.height())
        .convertToFormat(QImage::Format_RGB32);
}

// Used for both the generated skin and the committed one, so the committed bitmaps must obey the
// same rules as freshly drawn art.
void expectConsistent(const QImage& background, const QImage& strip) {
    ASSERT_EQ(background.size(), QSize(800, 600));
    for (const SkinButton& b : client::skinButtonTable()) {
        // A zero-width row is not laid out and has no images to check.
        if (b.width() == 0) {
            continue;
        }
        SCOPED_TRACE(b.id);
        // On/off buttons keep two images side by side in the strip, and every other kind keeps
        // three.
        const int images = b.kind == paintkit::kOnOffButton ? 2 : 3;
        // An ASSERT returns from the whole helper, so the remaining buttons go unchecked once one
        // button's images fall outside the strip.
        ASSERT_TRUE(
            strip.rect().contains(QRect(b.sourceX, b.sourceY, b.width() * images, b.height())));
        // Every pair of images must differ, otherwise a state change would draw nothing new.
        for (int i = 0; i < images; ++i) {
            for (int j = i + 1; j < images; ++j) {
                EXPECT_NE(image(strip, b, i), image(strip, b, j)) << i << " vs " << j;
            }
        }
        // Only push buttons are restored from the strip, so their spot on the background must
        // match the normal image pixel for pixel.
        if (b.kind == paintkit::kPushButton) {
            const QImage onWindow = background.copy(b.left, b.top, b.width(), b.height())
                                        .convertToFormat(QImage::Format_RGB32);
            EXPECT_EQ(onWindow, image(strip, b, paintkit::kStateNormal));
        }
    }
}

TEST(SkinArt, DrawnSkinIsConsistent) {
    const SkinImages skin = drawDefaultSkin();
    expectConsistent(skin.background, skin.buttons);
    // The thumb must fit within the 18-pixel slider height and needs alpha to draw over the
    // slider.
    EXPECT_EQ(skin.sliderSpeaker.size(), QSize(76, 18));
    EXPECT_EQ(skin.sliderMicrophone.size(), QSize(77, 18));
    EXPECT_LE(skin.thumb.height(), 18);
    EXPECT_TRUE(skin.thumb.hasAlphaChannel());

    const ClientImages client = drawClientImages();
    EXPECT_EQ(client.traySide.size(), QSize(20, 239));
    EXPECT_EQ(client.paneMenuSide.size(), QSize(20, 100));
}

// The search starts from the test binary's folder with no extra data directories, and the
// committed skin must be the one named "default".
TEST(SkinArt, CommittedDefaultSkinIsConsistent) {
    const auto skins =
        client::findSkinsDirectory(QCoreApplication::applicationDirPath().toStdString(), {});
    ASSERT_TRUE(skins.has_value());
    const client::SkinFiles files = client::readSkinFiles(*skins);
    ASSERT_EQ(files.skinName, "default");
    paintkit::CDrawIF painter(QString::fromStdString(skins->string()));
    // Bitmaps are loaded by the names the skin's own ini gives, so a wrong name in the ini fails
    // here too.
    const auto load = [&](const std::string& name) {
        return painter.LoadOurBitmap(QStringLiteral("default"), QString::fromStdString(name))
            .toImage();
    };
    // For the sliders and the arrow, the only check is that each image loads.
    for (const std::string& name :
         {files.bitmaps.slider1, files.bitmaps.slider2, files.bitmaps.arrow}) {
        EXPECT_FALSE(load(name).isNull()) << name;
    }
    expectConsistent(load(files.bitmaps.ground), load(files.bitmaps.button));
}

}  // namespace
}  // namespace jov::skins
