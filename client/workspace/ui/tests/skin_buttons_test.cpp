// The conference window's button table and the button set's hit-testing and image states.
#include <gtest/gtest.h>

#include "client/workspace/ui/skin_button_table.h"
#include "client/workspace/ui/skin_buttons.h"

namespace jov::client {
namespace {

TEST(SkinButtonTable, RowsAsLaidOut) {
    struct Row {
        int index, left, top, right, bottom, sourceX, sourceY;
        const char* tooltip;
        int kind;
    };
    const Row rows[] = {
        {0, 132, 28, 147, 39, 185, 2, "频道0", 0},
        {7, 564, 160, 579, 171, 185, 2, "频道7", 0},
        {16, 586, 33, 646, 48, 0, 0, "本会议室人员", 1},
        {20, 744, 393, 794, 417, 0, 60, "发送", 0},
        {29, 723, 477, 793, 502, 0, 272, "候选主持人", 0},
        {31, 689, 529, 709, 549, 172, 297, "麦克风静音", 1},
        {33, 772, 3, 794, 23, 66, 297, "退出", 0},
        {34, 723, 452, 793, 477, 0, 317, "邀请与会", 0},
    };
    const auto& table = skinButtonTable();
    for (const Row& row : rows) {
        const paintkit::SkinButton& b = table[static_cast<size_t>(row.index)];
        SCOPED_TRACE(row.index);
        EXPECT_EQ((std::array{b.left, b.top, b.right, b.bottom, b.sourceX, b.sourceY}),
                  (std::array{row.left, row.top, row.right, row.bottom, row.sourceX, row.sourceY}));
        EXPECT_EQ(b.tooltip, row.tooltip);
        EXPECT_EQ(b.kind, row.kind);
        EXPECT_EQ(b.id, row.index);
        EXPECT_EQ(b.hitType, 1);
        EXPECT_EQ(b.colour, 0xFFFFFFu);
    }
    for (int index = 8; index <= 15; ++index) {
        EXPECT_EQ(table[static_cast<size_t>(index)].width(), 0) << index;
        EXPECT_TRUE(table[static_cast<size_t>(index)].tooltip.empty()) << index;
    }
}

TEST(SkinButtonTable, PushButtonImagesNeverOverlapInTheStrip) {
    // Each push button's three images (each toggle's two) must own their strip columns, or a
    // hover image would show another button. Rows that share strip lines share by one line only.
    const auto& table = skinButtonTable();
    for (size_t i = 0; i < table.size(); ++i) {
        for (size_t j = i + 1; j < table.size(); ++j) {
            const auto& a = table[i];
            const auto& b = table[j];
            if (a.width() == 0 || b.width() == 0 ||
                (a.sourceX == b.sourceX && a.sourceY == b.sourceY)) {
                continue;  // not laid out, or the same images (the pane buttons share theirs)
            }
            const int aImages = a.kind == paintkit::kOnOffButton ? 2 : 3;
            const int bImages = b.kind == paintkit::kOnOffButton ? 2 : 3;
            const bool columnsApart = a.sourceX + a.width() * aImages <= b.sourceX ||
                                      b.sourceX + b.width() * bImages <= a.sourceX;
            const int sharedLines = std::min(a.sourceY + a.height(), b.sourceY + b.height()) -
                                    std::max(a.sourceY, b.sourceY);
            EXPECT_TRUE(columnsApart || sharedLines <= 1) << i << " and " << j;
        }
    }
}

TEST(CSkinButtons, HitTestTakesTheFirstButtonInIndexOrder) {
    CSkinButtons buttons;
    buttons.layOutConferenceButtons();
    struct Case {
        int x, y, expected;
    };
    const Case cases[] = {
        {132, 28, 0},                    // top-left corner belongs to the button
        {146, 38, 0},                    // last pixel inside
        {147, 38, -1},                   // right edge is outside
        {420, 165, 6},  {634, 430, 21},  // 21 and 22 share column 634: the lower index wins
        {723, 460, 26},                  // 26 and 34 share column 723
        {699, 40, 17},  {700, 40, -1},   // between two tabs
        {0, 0, -1},                      // the empty records 8-15 hold nothing
        {400, 300, -1}, {760, 10, 32},  {799, 599, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(buttons.hitTest(c.x, c.y), c.expected) << c.x << "," << c.y;
    }
    // Only hit types 0 to 2 take part; the offset moves every rectangle.
    paintkit::SkinButton hidden = buttons.button(21);
    hidden.hitType = 3;
    buttons.setButton(21, hidden);
    EXPECT_EQ(buttons.hitTest(634, 430), 22);
    buttons.setOffset(10, 5);
    EXPECT_EQ(buttons.hitTest(142, 33), 0);
    EXPECT_EQ(buttons.hitTest(132, 28), -1);
}

TEST(CSkinButtons, ImageStatesChangeOnlyForPushButtons) {
    CSkinButtons buttons;
    buttons.layOutConferenceButtons();
    EXPECT_TRUE(buttons.drawState(21, paintkit::kStateHover));
    EXPECT_FALSE(buttons.drawState(21, paintkit::kStateHover));  // already shown
    EXPECT_EQ(buttons.imageState(21), paintkit::kStateHover);
    EXPECT_FALSE(buttons.drawState(30, paintkit::kStateHover));  // on/off button
    EXPECT_EQ(buttons.imageState(30), paintkit::kStateNormal);
    EXPECT_FALSE(buttons.drawState(35, paintkit::kStateHover));
    EXPECT_EQ(buttons.imageState(-1), -1);

    buttons.setCount(3);  // zeroed records
    EXPECT_EQ(buttons.count(), 3);
    EXPECT_EQ(buttons.imageState(2), paintkit::kStateNormal);
    EXPECT_EQ(buttons.hitTest(0, 0), -1);
}

}  // namespace
}  // namespace jov::client
