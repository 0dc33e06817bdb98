// The mouse over a skinned window's drawn buttons: which button is marked, which image each one
// shows, the cursor, when a click runs a button and when the window is dragged. Events go in,
// effects come out, so the rules run without a window.
#pragma once

#include <optional>
#include <vector>

#include "client/workspace/ui/skin_buttons.h"

namespace jov::client {

enum class CursorShape { Unchanged, Hand, Arrow };

struct ButtonDraw {
    int index;
    int state;
    bool operator==(const ButtonDraw&) const = default;
};

// What the window does after an event.
struct MouseEffects {
    std::vector<ButtonDraw> draws;  // buttons whose image changed, in order
    CursorShape cursor = CursorShape::Unchanged;
    std::optional<int> command;  // post the button command (message 0x2400) with this index
    bool startDrag = false;      // the window starts moving with the mouse
};

class SkinButtonMouse {
  public:
    // Every button of `buttons` starts enabled; the set must outlive this object.
    explicit SkinButtonMouse(CSkinButtons& buttons) : buttons_(buttons) {}

    // A disabled button shows no hover or pressed image and runs nothing.
    void setEnabled(int index, bool enabled);
    bool enabled(int index) const;

    MouseEffects move(int x, int y, bool leftHeld);
    MouseEffects leftDown(int x, int y);
    MouseEffects leftUp(int x, int y);
    // The mouse left the window: as a move over no button, without dragging.
    MouseEffects leave();

    // The button under the mouse, -1 for none.
    int marked() const { return marked_; }

  private:
    void draw(MouseEffects& effects, int index, int state);

    CSkinButtons& buttons_;
    std::vector<int> disabled_;
    int marked_ = -1;
    int pressed_ = -1;  // where the left button went down, -1 when not over an enabled button
};

}  // namespace jov::client
