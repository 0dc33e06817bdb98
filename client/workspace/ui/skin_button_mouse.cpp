// The mouse rules of the drawn buttons.
#include "client/workspace/ui/skin_button_mouse.h"

#include <algorithm>
#include <utility>

namespace jov::client {

// disabled_ holds each disabled index at most once: enabling erases its single entry, and
// disabling adds the index only when it is absent, so repeated calls change nothing.
void SkinButtonMouse::setEnabled(int index, bool enabled) {
    const auto found = std::find(disabled_.begin(), disabled_.end(), index);
    if (enabled && found != disabled_.end()) {
        disabled_.erase(found);
    } else if (!enabled && found == disabled_.end()) {
        disabled_.push_back(index);
    }
}

bool SkinButtonMouse::enabled(int index) const {
    return std::find(disabled_.begin(), disabled_.end(), index) == disabled_.end();
}

// A draw is recorded only when drawState really changed the stored state, so on/off buttons and
// repeated states add nothing to effects.draws; moving within one button yields no draws.
void SkinButtonMouse::draw(MouseEffects& effects, int index, int state) {
    if (buttons_.drawState(index, state)) {
        effects.draws.push_back({index, state});
    }
}

// Moving from button 20 onto button 21 first draws 20 normal, then 21 hover; a button that is
// showing its pressed image keeps it while the mouse moves over it.
MouseEffects SkinButtonMouse::move(int x, int y, bool leftHeld) {
    MouseEffects effects;
    const int hit = buttons_.hitTest(x, y);
    if (hit >= 0 && enabled(hit)) {
        if (marked_ >= 0 && marked_ != hit) {
            draw(effects, marked_, paintkit::kStateNormal);
        }
        marked_ = hit;
        effects.cursor = CursorShape::Hand;
        if (buttons_.imageState(hit) != paintkit::kStatePressed) {
            draw(effects, hit, paintkit::kStateHover);
        }
    } else {
        if (marked_ >= 0) {
            draw(effects, marked_, paintkit::kStateNormal);
        }
        effects.cursor = CursorShape::Arrow;
        marked_ = -1;
    }
    // Only the background drags the window (a disabled button does not).
    effects.startDrag = hit < 0 && leftHeld;
    return effects;
}

MouseEffects SkinButtonMouse::leftDown(int x, int y) {
    MouseEffects effects;
    const int hit = buttons_.hitTest(x, y);
    // pressed_ is cleared first, so a press on the background or on a disabled button can never
    // later count as a click.
    pressed_ = -1;
    if (hit >= 0 && enabled(hit)) {
        draw(effects, hit, paintkit::kStatePressed);
        marked_ = hit;
        pressed_ = hit;
    }
    return effects;
}

MouseEffects SkinButtonMouse::leftUp(int x, int y) {
    MouseEffects effects;
    // pressed_ is cleared on every release, including the early return below.
    const int pressed = std::exchange(pressed_, -1);
    if (marked_ < 0 || !enabled(marked_)) {
        return effects;
    }
    const int hit = buttons_.hitTest(x, y);
    // A release over the background restores the marked button; a release over a different button
    // draws nothing and runs no command.
    if (hit < 0) {
        draw(effects, marked_, paintkit::kStateNormal);
    } else if (hit == marked_) {
        draw(effects, marked_, paintkit::kStateHover);
        // A click is a press and a release on the same button.
        if (pressed == marked_) {
            effects.command = marked_;
        }
    }
    return effects;
}

MouseEffects SkinButtonMouse::leave() {
    MouseEffects effects;
    // With nothing marked, leaving returns empty effects and leaves the cursor unchanged.
    if (marked_ >= 0) {
        draw(effects, marked_, paintkit::kStateNormal);
        effects.cursor = CursorShape::Arrow;
        marked_ = -1;
    }
    return effects;
}

}  // namespace jov::client
