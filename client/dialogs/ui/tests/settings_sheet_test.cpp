// The settings sheet on the offscreen platform: OK's checks and what they store, the colour
// dialog (answered automatically) and its notice, the sample text in the chosen colour.
#include <QColorDialog>
#include <QTest>

#include <gtest/gtest.h>

#include "client/dialogs/ui/settings_sheet.h"
#include "client/dialogs/ui/window_text.h"
#include "platform/testing/qt/modal_answer.h"
#include "platform/testing/qt/widget_screenshot.h"

namespace jov::client {
namespace {

// Each sheet is built on fresh settings and prompts, and every effect and prompt is recorded in
// order. A case can therefore check what OK stored, what it applied and what it said.
struct SheetFixture {
    SheetFixture() {
        // The two effects get the colour and the frame rate as they are applied. The tests check
        // these lists to see what took effect, not only what was stored.
        settings.setEffects({[this](uint32_t c) { colours.push_back(c); },
                             [this](int rate) { rates.push_back(rate); }});
        // Each prompt is recorded and answered Ok at once, so no message box waits for input
        // during a test.
        prompts.setAnswerer([this](const ShownPrompt& prompt) {
            shown.push_back(prompt);
            return PromptAnswer::Ok;
        });
        // Shown here so that a later isVisible() tells whether OK closed the sheet or refused it.
        sheet.show();
    }
    std::vector<QString> texts() const {
        std::vector<QString> result;
        for (const ShownPrompt& p : shown) result.push_back(p.text);
        return result;
    }
    void setPasswords(const QString& first, const QString& second) {
        sheet.passwordPage().newPasswordField().setText(first);
        sheet.passwordPage().confirmationField().setText(second);
    }
    // A real mouse click on the button, so the click goes through the button's own signal path.
    void pressOk() { QTest::mouseClick(&sheet.okButton(), Qt::LeftButton); }

    LocalSettings settings;
    MessageBoxPrompts prompts;
    // Declared after settings and prompts: members are built in declaration order, so both exist
    // before CSet takes them.
    CSet sheet{settings, prompts};
    std::vector<ShownPrompt> shown;
    std::vector<uint32_t> colours;
    std::vector<int> rates;
};

// Checks the title, that the sheet has no parent, its two pages in order, its only two buttons,
// the masked password fields and the frame rate shown at first.
TEST(SettingsSheet, IsTheOwnerlessTwoPageSheet) {
    SheetFixture f;
    EXPECT_EQ(f.sheet.windowTitle(), QStringLiteral("设置"));
    EXPECT_EQ(f.sheet.parent(), nullptr);
    ASSERT_EQ(f.sheet.tabs().count(), 2);
    EXPECT_EQ(f.sheet.tabs().tabText(0), QStringLiteral("口令设置"));
    EXPECT_EQ(f.sheet.tabs().tabText(1), QStringLiteral("其它设置"));
    EXPECT_EQ(f.sheet.findChildren<QPushButton*>().size(), 2);  // OK and Cancel only
    for (QLineEdit* field :
         {&f.sheet.passwordPage().oldPasswordField(), &f.sheet.passwordPage().newPasswordField(),
          &f.sheet.passwordPage().confirmationField()}) {
        EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    }
    // The frame rate shown at first is the stored 5, which the frame-rate test also expects before
    // it stores anything.
    EXPECT_EQ(f.sheet.otherPage().frameRateField().text(), QStringLiteral("5"));
}

TEST(SettingsSheet, OkChecksThePasswordTwiceBeforeStoringIt) {
    struct Case {
        const char* name;
        QString first, second;
        bool closes;
    };
    // Two empty fields count as matching and close the sheet. A missing confirmation counts as
    // differing.
    const Case kCases[] = {
        {"differ", QStringLiteral("秘密1"), QStringLiteral("秘密2"), false},
        {"confirmation missing", QStringLiteral("abc"), QString(), false},
        {"both empty", QString(), QString(), true},
        {"the same", QStringLiteral("新的秘密"), QStringLiteral("新的秘密"), true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SheetFixture f;
        // A password stored beforehand, so a refused OK can be shown to leave "before" in place.
        f.settings.storeNewPassword("before");
        // The old-password field is filled, but the outcome in every case depends only on the new
        // and confirmation fields.
        f.sheet.passwordPage().oldPasswordField().setText(QStringLiteral("never read"));
        f.setPasswords(c.first, c.second);
        f.pressOk();
        EXPECT_EQ(f.sheet.isVisible(), !c.closes);
        if (c.closes) {
            EXPECT_EQ(f.sheet.result(), QDialog::Accepted);
            EXPECT_TRUE(f.shown.empty());
            // The stored password is compared with the GBK bytes of what was typed, so "新的秘密" is
            // checked as its GBK encoding.
            EXPECT_TRUE(f.settings.newPassword().matches(toGbk(c.first)));
        } else {
            // A refused OK shows exactly one critical prompt with caption "JOV" and keeps the
            // password stored before.
            ASSERT_EQ(f.shown.size(), 1u);
            EXPECT_EQ(f.shown[0].text, QStringLiteral("新口令与确认口令不一致!"));
            EXPECT_EQ(f.shown[0].caption, QStringLiteral("JOV"));
            EXPECT_EQ(f.shown[0].icon, QMessageBox::Critical);
            EXPECT_TRUE(f.settings.newPassword().matches("before"));
        }
    }
}

// A frame rate that is not an integer is refused as a whole. The matching passwords typed with it
// are not stored either, until a later OK succeeds.
TEST(SettingsSheet, AFrameRateThatIsNoIntegerKeepsTheSheetOpenAndStoresNothing) {
    SheetFixture f;
    f.setPasswords(QStringLiteral("neu"), QStringLiteral("neu"));
    f.sheet.otherPage().frameRateField().setText(QStringLiteral("zwölf"));
    f.pressOk();
    EXPECT_TRUE(f.sheet.isVisible());
    EXPECT_EQ(f.texts(), std::vector<QString>{QStringLiteral("请输入一个不小于 0 的整数。")});
    // The refusal switches to the page that holds the bad field.
    EXPECT_EQ(f.sheet.tabs().currentWidget(), &f.sheet.otherPage());
    EXPECT_EQ(f.settings.frameRate(), 5);
    EXPECT_TRUE(f.settings.newPassword().empty());  // nothing of a refused OK is kept
    EXPECT_TRUE(f.rates.empty());

    // Only the rate is corrected. The passwords stay in their fields, so this OK stores them too.
    f.sheet.otherPage().frameRateField().setText(QStringLiteral("12"));
    f.pressOk();
    EXPECT_FALSE(f.sheet.isVisible());
    EXPECT_EQ(f.settings.frameRate(), 12);
    // The rate effect runs exactly once, for the accepted OK only.
    EXPECT_EQ(f.rates, std::vector<int>{12});
    EXPECT_TRUE(f.settings.newPassword().matches("neu"));

    CSet again(f.settings, f.prompts);  // the next opening shows the stored rate
    EXPECT_EQ(again.otherPage().frameRateField().text(), QStringLiteral("12"));
}

TEST(SettingsSheet, AChosenColourIsSetAtOnceAndStaysWhenTheSheetIsCancelled) {
    SheetFixture f;
    f.sheet.tabs().setCurrentIndex(1);
    QColor preselected;
    // The next colour dialog is answered from inside its own event loop. The callback records the
    // colour it opened with, then picks (30, 144, 255) and accepts.
    jov::testing::answerNextModal<QColorDialog>([&](QColorDialog& dialog) {
        preselected = dialog.currentColor();
        dialog.setCurrentColor(QColor(30, 144, 255));
        dialog.accept();
    });
    QTest::mouseClick(&f.sheet.otherPage().colourIcon(), Qt::LeftButton);
    // The dialog opens on the stored chat colour, which is black (0) on fresh settings.
    EXPECT_EQ(preselected, QColor(Qt::black));
    // Red is packed in the low byte, green in the next and blue in the third: 30 + 144·256 +
    // 255·65536 = 16748574.
    const uint32_t chosen = 30 | (144 << 8) | (255u << 16);
    EXPECT_EQ(f.colours, std::vector<uint32_t>{chosen});
    ASSERT_EQ(f.shown.size(), 1u);
    // The notice spells out the three components of the chosen colour.
    EXPECT_EQ(f.shown[0].text, QStringLiteral("thie red is :30 green:144 blue:255"));
    EXPECT_EQ(f.shown[0].caption, QStringLiteral("JOV"));

    // Cancel leaves the colour in place, because it was stored when the dialog was accepted.
    QTest::mouseClick(&f.sheet.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(f.sheet.result(), QDialog::Rejected);
    EXPECT_EQ(f.settings.chatColour(), chosen);
}

// A rejected dialog still shows the notice. It reports the stored colour (black) rather than the
// red set in the dialog, and it stores and applies nothing.
TEST(SettingsSheet, ACancelledColourDialogStillTellsTheCurrentColour) {
    SheetFixture f;
    jov::testing::answerNextModal<QColorDialog>([](QColorDialog& dialog) {
        dialog.setCurrentColor(Qt::red);
        dialog.reject();
    });
    // Called directly instead of clicking the icon; the page stays on the first tab.
    f.sheet.otherPage().chooseColour();
    EXPECT_EQ(f.texts(), std::vector<QString>{QStringLiteral("thie red is :0 green:0 blue:0")});
    EXPECT_TRUE(f.colours.empty());
    EXPECT_EQ(f.settings.chatColour(), 0u);
}

// Pixels close to `colour` in the page as painted, apart from those of the icon.
std::vector<QPoint> pixelsOf(const QImage& image, QColor colour, const QRect& icon) {
    // Scans every pixel, row by row, of the grabbed page image.
    std::vector<QPoint> found;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The icon's rectangle is skipped, so only the painted sample text counts.
            if (icon.contains(x, y)) continue;
            const QColor pixel = image.pixelColor(x, y);
            // A pixel counts when each channel is within 39 of the colour, which also catches
            // blended stroke edges. For example, (180, 20, 230) against (200, 0, 200) differs by
            // 20, 20 and 30, so it is counted.
            if (std::abs(pixel.red() - colour.red()) < 40 &&
                std::abs(pixel.green() - colour.green()) < 40 &&
                std::abs(pixel.blue() - colour.blue()) < 40) {
                found.emplace_back(x, y);
            }
        }
    }
    return found;
}

// The sample text is painted in the stored chat colour, starting just right of the icon, and
// screenshots of both pages are saved.
TEST(SettingsSheet, TheSampleTextIsPaintedInTheChatColourBesideTheIcon) {
    SheetFixture f;
    f.sheet.tabs().setCurrentIndex(1);
    COther& page = f.sheet.otherPage();
    const QColor magenta(200, 0, 200);
    // Set after the sheet is shown; the grab below repaints the page, so it sees the new colour.
    f.settings.setChatColour(colorrefFrom(magenta));
    const QImage picture = page.grab().toImage();
    const std::vector<QPoint> sample = pixelsOf(picture, magenta, page.colourIcon().geometry());
    ASSERT_GT(sample.size(), 30u);  // the strokes of six characters
    const QPoint at = page.samplePosition();
    // right() is the icon's last column, so the sample starts 2 px past the icon and 5 px below
    // its top. With an icon at x 10 and width 32, right() is 41 and the sample starts at x 44.
    EXPECT_EQ(at, QPoint(page.colourIcon().geometry().right() + 1 + 2,
                         page.colourIcon().geometry().top() + 5));
    for (const QPoint& p : sample) {
        EXPECT_GE(p.x(), at.x());
        EXPECT_GE(p.y(), at.y());
        // Every matching pixel lies right of and below the sample position, within 30 rows.
        EXPECT_LT(p.y(), at.y() + 30);
    }
    // Screenshots of the other page first, then of the password page after switching tabs.
    jov::testing::saveScreenshot(f.sheet, QStringLiteral("settings_other_page"));
    f.sheet.tabs().setCurrentIndex(0);
    jov::testing::saveScreenshot(f.sheet, QStringLiteral("settings_password_page"));
}

}  // namespace
}  // namespace jov::client
