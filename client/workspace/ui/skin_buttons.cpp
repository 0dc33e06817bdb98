// The drawn-button set: records, hit-testing and image states.
#include "client/workspace/ui/skin_buttons.h"

#include <algorithm>

#include "client/workspace/ui/skin_button_table.h"

namespace jov::client {

// A negative count gives an empty set, and every existing record is replaced by a default one.
void CSkinButtons::setCount(int count) {
    buttons_.assign(static_cast<size_t>(std::max(count, 0)), paintkit::SkinButton{});
}

void CSkinButtons::setButton(int index, const paintkit::SkinButton& button) {
    if (valid(index)) {
        buttons_[static_cast<size_t>(index)] = button;
    }
}

// setCount runs first so that every index 0 to 34 is valid for setButton; any earlier records are
// dropped.
void CSkinButtons::layOutConferenceButtons() {
    setCount(kSkinButtonCount);
    const auto& table = skinButtonTable();
    for (int index = 0; index < kSkinButtonCount; ++index) {
        setButton(index, table[static_cast<size_t>(index)]);
    }
}

// The first match in index order wins, and its id is returned rather than its position; callers
// use it as an index, which holds because the table sets id to index.
int CSkinButtons::hitTest(int x, int y) const {
    for (const paintkit::SkinButton& button : buttons_) {
        if (button.hitType >= 0 && button.hitType <= 2 &&
            button.contains(x - offsetX_, y - offsetY_)) {
            return button.id;
        }
    }
    return -1;
}

int CSkinButtons::imageState(int index) const {
    return valid(index) ? buttons_[static_cast<size_t>(index)].state : -1;
}

// Returns true only when the stored state changed; on/off buttons are never changed here.
bool CSkinButtons::drawState(int index, int state) {
    if (!valid(index)) {
        return false;
    }
    paintkit::SkinButton& button = buttons_[static_cast<size_t>(index)];
    if (button.kind == paintkit::kOnOffButton || button.state == state) {
        return false;
    }
    button.state = state;
    return true;
}

std::string_view CSkinButtons::tooltip(int index) const {
    return valid(index) ? std::string_view(buttons_[static_cast<size_t>(index)].tooltip)
                        : std::string_view();
}

// Unlike hitTest, this ignores hitType and returns the position, matching only buttons that have a
// tooltip.
int CSkinButtons::tooltipIndexAt(int x, int y) const {
    for (int index = 0; index < count(); ++index) {
        const paintkit::SkinButton& button = buttons_[static_cast<size_t>(index)];
        if (!button.tooltip.empty() && button.contains(x - offsetX_, y - offsetY_)) {
            return index;
        }
    }
    return -1;
}

}  // namespace jov::client
