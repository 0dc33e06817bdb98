// The set of drawn buttons of a skinned window: the records, hit-testing, the image state each
// button shows and its tooltip. No drawing here; the window paints what this records.
#pragma once

#include <string_view>
#include <vector>

#include "paintkit/skin_button.h"

namespace jov::client {

class CSkinButtons {
  public:
    // Allocates `count` zeroed records.
    void setCount(int count);
    int count() const { return static_cast<int>(buttons_.size()); }

    // Copies a record into slot `index` (ignored outside the count). A non-empty tooltip is
    // then shown over the button's rectangle.
    void setButton(int index, const paintkit::SkinButton& button);
    // Lays out the conference window's 35 buttons (every record first reset, as setCount does).
    void layOutConferenceButtons();

    const paintkit::SkinButton& button(int index) const { return buttons_.at(index); }
    const std::vector<paintkit::SkinButton>& buttons() const { return buttons_; }

    // The id of the first button in index order whose rectangle, moved by the offset, holds the
    // point and whose hit type is 0 to 2; -1 when there is none.
    int hitTest(int x, int y) const;

    // The image state a button shows (0 normal, 1 hover, 2 pressed); -1 outside the count.
    int imageState(int index) const;
    // Records that a push button now shows `state`. False, and nothing to draw, for an on/off
    // button, an index outside the count, or a button that already shows that state.
    bool drawState(int index, int state);

    // The tooltip of a button (empty when none), and the first button with a tooltip whose
    // rectangle holds a point (-1 when none).
    std::string_view tooltip(int index) const;
    int tooltipIndexAt(int x, int y) const;

    // Added to the rectangles for hit-testing and tooltips; (0, 0) in the conference window.
    void setOffset(int x, int y) { offsetX_ = x, offsetY_ = y; }

  private:
    bool valid(int index) const { return index >= 0 && index < count(); }

    std::vector<paintkit::SkinButton> buttons_;
    int offsetX_ = 0, offsetY_ = 0;
};

}  // namespace jov::client
