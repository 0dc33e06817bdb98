// The mouse rules of the drawn buttons, step by step: images, cursor, commands and dragging.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "client/workspace/ui/skin_button_mouse.h"

namespace jov::client {
namespace {

constexpr int kBackground = -1;  // a point over no button
// These short names keep the scenario table readable.
constexpr int N = paintkit::kStateNormal, H = paintkit::kStateHover, P = paintkit::kStatePressed;
// Same means the step leaves the cursor as it is.
constexpr auto Hand = CursorShape::Hand, Arrow = CursorShape::Arrow, Same = CursorShape::Unchanged;

// HeldMove is a move with the left button down, which is the third argument to move being true.
enum class Do { Move, HeldMove, Down, Up, Leave };

// One action and the effects it must produce. draws lists the redrawn (index, state) pairs in
// order. The defaults mean no cursor change, no command and no drag, so a step only spells out
// what it changes.
struct Step {
    Do action;
    int over;  // button index whose centre the mouse is at, or kBackground
    std::vector<ButtonDraw> draws;
    CursorShape cursor = Same;
    std::optional<int> command = std::nullopt;
    bool drag = false;
};

// The disabled indices are applied before the first step.
struct Scenario {
    const char* name;
    std::vector<int> disabled;
    std::vector<Step> steps;
};

// Rules the table pins down: a second move over the same button redraws nothing but still reports
// Hand; a press never sets the cursor; a command runs only on release over the pressed, enabled
// button; a drag starts only on a held move over the background.
const Scenario kScenarios[] = {
    {"moving from one button to another",
     {},
     {{Do::Move, 21, {{21, H}}, Hand},
      {Do::Move, 21, {}, Hand},
      {Do::Move, 23, {{21, N}, {23, H}}, Hand},
      {Do::Move, kBackground, {{23, N}}, Arrow}}},
    {"a click runs the button",
     {},
     {{Do::Move, 21, {{21, H}}, Hand},
      {Do::Down, 21, {{21, P}}},
      {Do::HeldMove, 21, {}, Hand},  // the pressed image stays while the mouse stays
      {Do::Up, 21, {{21, H}}, Same, 21}}},
    {"pressed, then released over the background without a move",
     {},
     {{Do::Move, 24, {{24, H}}, Hand},
      {Do::Down, 24, {{24, P}}},
      {Do::Up, kBackground, {{24, N}}}}},
    {"pressed, left over the background, released there: nothing runs, the window drags",
     {},
     {{Do::Move, 21, {{21, H}}, Hand},
      {Do::Down, 21, {{21, P}}},
      {Do::HeldMove, kBackground, {{21, N}}, Arrow, std::nullopt, true},
      {Do::HeldMove, kBackground, {}, Arrow, std::nullopt, true},
      {Do::Up, kBackground, {}}}},
    {"pressed on one button, released on another: nothing runs",
     {},
     {{Do::Move, 21, {{21, H}}, Hand},
      {Do::Down, 21, {{21, P}}},
      {Do::HeldMove, 23, {{21, N}, {23, H}}, Hand},
      {Do::Up, 23, {}}}},
    {"dragging by the background; over a button nothing drags",
     {},
     {{Do::Down, kBackground, {}},
      {Do::HeldMove, kBackground, {}, Arrow, std::nullopt, true},
      {Do::HeldMove, 25, {{25, H}}, Hand},
      {Do::Up, 25, {}}}},
    {"a disabled button shows nothing, runs nothing and does not drag",
     {22},
     {{Do::Move, 22, {}, Arrow},
      {Do::Down, 22, {}},
      {Do::HeldMove, 22, {}, Arrow},
      {Do::Up, 22, {}}}},
    {"leaving a disabled button for an enabled one",
     {22},
     {{Do::Move, 21, {{21, H}}, Hand},
      {Do::Move, 22, {{21, N}}, Arrow},
      {Do::Move, 23, {{23, H}}, Hand}}},
    {"on/off buttons change no image but click like the others",
     {},
     {{Do::Move, 30, {}, Hand}, {Do::Down, 30, {}}, {Do::Up, 30, {}, Same, 30}}},
    {"leaving the window restores the marked button",
     {},
     {{Do::Move, 33, {{33, H}}, Hand}, {Do::Leave, kBackground, {{33, N}}, Arrow}}},
};

// Each scenario builds a new button set, so image states and pressed buttons never carry over from
// one scenario to the next.
TEST(SkinButtonMouse, Scenarios) {
    for (const Scenario& scenario : kScenarios) {
        SCOPED_TRACE(scenario.name);
        CSkinButtons buttons;
        buttons.layOutConferenceButtons();
        SkinButtonMouse mouse(buttons);
        for (const int index : scenario.disabled) {
            mouse.setEnabled(index, false);
        }
        int stepNumber = 0;
        for (const Step& step : scenario.steps) {
            // Steps are numbered from 1 in the trace.
            SCOPED_TRACE(++stepNumber);
            // Every background step uses this point, on the assumption that it lies over no button
            // in the conference layout.
            int x = 300, y = 580;  // background
            if (step.over != kBackground) {
                const paintkit::SkinButton& b = buttons.button(step.over);
                // The integer midpoint always lies inside, because the right and bottom edges are
                // exclusive. For example, button 0 spans 132 to 147 by 28 to 39, giving (139, 33).
                x = (b.left + b.right) / 2;
                y = (b.top + b.bottom) / 2;
            }
            MouseEffects effects;
            switch (step.action) {
                case Do::Move:
                    effects = mouse.move(x, y, false);
                    break;
                case Do::HeldMove:
                    effects = mouse.move(x, y, true);
                    break;
                case Do::Down:
                    effects = mouse.leftDown(x, y);
                    break;
                case Do::Up:
                    effects = mouse.leftUp(x, y);
                    break;
                case Do::Leave:
                    effects = mouse.leave();
                    break;
            }
            // The draws are compared as a whole vector, so their order matters as well as their
            // content.
            EXPECT_EQ(effects.draws, step.draws);
            EXPECT_EQ(effects.cursor, step.cursor);
            EXPECT_EQ(effects.command, step.command);
            EXPECT_EQ(effects.startDrag, step.drag);
            // The button set must hold the state that was drawn, so the reported effects and the
            // stored image states agree.
            for (const ButtonDraw& draw : step.draws) {
                EXPECT_EQ(buttons.imageState(draw.index), draw.state);
            }
        }
    }
}

// Disabling twice is undone by a single enable, so the flag is a plain boolean, not a count.
TEST(SkinButtonMouse, EnabledFlags) {
    CSkinButtons buttons;
    buttons.layOutConferenceButtons();
    SkinButtonMouse mouse(buttons);
    EXPECT_TRUE(mouse.enabled(22));
    mouse.setEnabled(22, false);
    mouse.setEnabled(22, false);
    EXPECT_FALSE(mouse.enabled(22));
    mouse.setEnabled(22, true);
    EXPECT_TRUE(mouse.enabled(22));
}

}  // namespace
}  // namespace jov::client
