// The conference window's 35 drawn buttons: where each sits, where its images are in the
// button strip, its tooltip and its kind. Indices 8 to 15 are not laid out.
#pragma once

#include <array>

#include "paintkit/skin_button.h"

namespace jov::client {

inline constexpr int kSkinButtonCount = 35;

// Indices the window treats specially.
inline constexpr int kFirstPaneButton = 0;  // 0-7: the video panes' menus
inline constexpr int kFirstListTab = 16;    // 16-19: the four list tabs
inline constexpr int kLastListTab = 19;
inline constexpr int kSpeakerMuteButton = 30;
inline constexpr int kMicrophoneMuteButton = 31;
inline constexpr int kHideButton = 32;
inline constexpr int kExitButton = 33;

// The colour every laid-out button carries.
inline constexpr uint32_t kSkinButtonColour = 0xFFFFFF;

// The records in index order: hit type 1, id = index, colour 0xFFFFFF, state normal; indices
// 8 to 15 are zeroed records (an empty rectangle, so nothing ever hits them).
const std::array<paintkit::SkinButton, kSkinButtonCount>& skinButtonTable();

}  // namespace jov::client
