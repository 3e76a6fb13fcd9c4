// Our engine's hands on Windows: mouse and key messages posted to the bound window, so the player
// keeps the real mouse and keyboard.
#pragma once

#include <windows.h>

#include <memory>

#include "vision/vision_plugin.h"
#include "window_capture.h"

namespace qelvo {

class PostedInput : public vision::InputSink {
 public:
  explicit PostedInput(std::shared_ptr<BoundWindow> bound) : bound_(std::move(bound)) {}

  // The pointer is the engine's own: a client point of the bound window.
  void MoveTo(int x, int y) override;
  void LeftDown() override;
  void LeftUp() override;
  void KeyDown(int vk) override;
  void KeyUp(int vk) override;

 private:
  // Where a real event at the pointer would land: the deepest visible, enabled child of the bound
  // window under the pointer (the bound window itself when none), and the pointer in that
  // window's client points. A game drawn by a plugin inside a browser takes its clicks and keys
  // in its own child window; one posted to the browser's window would never reach it.
  HWND Target(POINT& at) const;
  void PostMouse(UINT message, WPARAM buttons);

  std::shared_ptr<BoundWindow> bound_;
  int x_ = 0, y_ = 0;
  bool left_down_ = false;
};

// The lParam of a key message for `vk`: repeat count 1, the key's scan code, the extended-key bit
// for the keys that have it, and for a release the previous-state and transition bits.
LPARAM KeyMessageParam(int vk, bool release);

}  // namespace qelvo
