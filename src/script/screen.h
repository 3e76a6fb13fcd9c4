// The landmarks of the game's screen that routines of every area look at or click, each named
// once, as the player sees it.
#pragma once

#include "automation/primitives.h"

namespace qelvo::screen {

// The close button (×) at the top right of the full-screen panels: the boss hall, the activity
// and welfare halls, the arena, the sign-in hall, the character and trade panels. It is a column
// of pixels at x 930; each step clicks it at one row of 60 to 64, always the same one.
inline constexpr Region kCloseButton{930, 60, 930, 64};

// The pixel of the close button on row `row`; a row outside the button does not compile.
consteval Point CloseButton(int row) {
  if (row < kCloseButton.y1 || row > kCloseButton.y2) throw "not a row of the close button";
  return {kCloseButton.x1, row};
}

// The strip at the top of the screen where an open panel shows its name ("打开首领大厅.bmp",
// "打开活动大厅.bmp", "角色.bmp", ...).
inline constexpr Region kTitleStrip{390, 0, 717, 96};

// The chat area at the lower left, where the game's announcements and kill notices scroll by.
inline constexpr Region kChatArea{0, 350, 345, 527};

// The leave button of the unfolded small map in the border maps and on the ice-fire island.
inline constexpr Point kSmallMapLeave{931, 535};

}  // namespace qelvo::screen
