// The button table of the conference window.
#include "client/workspace/ui/skin_button_table.h"

#include <string>

namespace jov::client {
namespace {

// One laid-out button: its table index, its window rectangle, where its images start in the strip,
// its tooltip and its kind.
struct Row {
    int index, x, y, width, height, sourceX, sourceY;
    const char* tooltip;
    int kind;
};

// Push buttons (kind 0) keep normal, hover and pressed images side by side from (sx, sy);
// tabs and mute toggles (kind 1) keep their off and on images there.
constexpr Row kRows[] = {
    {16, 586, 33, 60, 15, 0, 0, "本会议室人员", paintkit::kOnOffButton},
    {17, 651, 33, 49, 15, 0, 15, "在线会议室", paintkit::kOnOffButton},
    {18, 706, 33, 40, 15, 0, 30, "在线用户", paintkit::kOnOffButton},
    {19, 748, 33, 41, 15, 0, 45, "注册用户", paintkit::kOnOffButton},
    {20, 744, 393, 50, 24, 0, 60, "发送", paintkit::kPushButton},
    {21, 581, 424, 54, 23, 0, 84, "创建会议", paintkit::kPushButton},
    {22, 634, 424, 54, 23, 0, 106, "请出会议室", paintkit::kPushButton},
    {23, 688, 424, 55, 23, 0, 128, "申请会议", paintkit::kPushButton},
    {24, 742, 424, 55, 23, 0, 150, "退出会议", paintkit::kPushButton},
    {25, 585, 452, 70, 25, 0, 172, "发送文件", paintkit::kPushButton},
    {26, 654, 452, 70, 25, 0, 197, "留言", paintkit::kPushButton},
    {27, 585, 477, 70, 25, 0, 222, "屏幕取景", paintkit::kPushButton},
    {28, 654, 477, 70, 25, 0, 247, "白板", paintkit::kPushButton},
    {29, 723, 477, 70, 25, 0, 272, "候选主持人", paintkit::kPushButton},
    {30, 585, 528, 20, 20, 132, 297, "静音", paintkit::kOnOffButton},
    {31, 689, 529, 20, 20, 172, 297, "麦克风静音", paintkit::kOnOffButton},
    {32, 750, 3, 22, 20, 0, 297, "最小化", paintkit::kPushButton},
    {33, 772, 3, 22, 20, 66, 297, "退出", paintkit::kPushButton},
    {34, 723, 452, 70, 25, 0, 317, "邀请与会", paintkit::kPushButton},
};

// The video panes' menu buttons sit at the top-right corners of the first two rows of panes.
constexpr int kPaneButtonX[] = {132, 276, 420, 564};
// pane / 4 picks the row and pane % 4 picks the column; pane 5, for example, sits at (276, 160).
constexpr int kPaneButtonY[] = {28, 160};
constexpr int kPaneButtonWidth = 15, kPaneButtonHeight = 11;
constexpr int kPaneButtonSourceX = 185, kPaneButtonSourceY = 2;
constexpr const char* kPaneTooltip = "频道";

// right and bottom are derived from the size: the send button at (744, 393) sized 50x24 spans to
// (794, 417).
paintkit::SkinButton laidOut(int index, int x, int y, int width, int height, int sourceX,
                             int sourceY, std::string tooltip, int kind) {
    paintkit::SkinButton button;
    button.left = x;
    button.top = y;
    button.right = x + width;
    button.bottom = y + height;
    button.sourceX = sourceX;
    button.sourceY = sourceY;
    // Hit type 1 lies in the 0 to 2 range that hitTest accepts.
    button.hitType = 1;
    button.id = index;
    button.colour = kSkinButtonColour;
    button.tooltip = std::move(tooltip);
    button.kind = kind;
    return button;
}

// table{} value-initialises every record, so indices 8 to 15, which neither loop writes, stay
// default records.
std::array<paintkit::SkinButton, kSkinButtonCount> buildTable() {
    std::array<paintkit::SkinButton, kSkinButtonCount> table{};
    // Eight panes fit the two four-column rows exactly, keeping pane / 4 within kPaneButtonY; each
    // pane's tooltip is kPaneTooltip followed by the pane number 0 to 7.
    for (int pane = 0; pane < 8; ++pane) {
        table[pane] =
            laidOut(pane, kPaneButtonX[pane % 4], kPaneButtonY[pane / 4], kPaneButtonWidth,
                    kPaneButtonHeight, kPaneButtonSourceX, kPaneButtonSourceY,
                    kPaneTooltip + std::to_string(pane), paintkit::kPushButton);
    }
    // kRows covers indices 16 to 34, so these writes never overwrite a pane record.
    for (const Row& row : kRows) {
        table[row.index] = laidOut(row.index, row.x, row.y, row.width, row.height, row.sourceX,
                                   row.sourceY, row.tooltip, row.kind);
    }
    return table;
}

}  // namespace

const std::array<paintkit::SkinButton, kSkinButtonCount>& skinButtonTable() {
    // The table is built once, on the first call, and every later call returns that same array.
    static const std::array<paintkit::SkinButton, kSkinButtonCount> table = buildTable();
    return table;
}

}  // namespace jov::client
