#include "posted_input.h"

namespace qelvo {
namespace {

// The extended keys of an enhanced keyboard: the right-hand Alt and Ctrl, the Insert, Delete,
// Home, End, Page Up, Page Down and arrow keys beside the keypad, Num Lock, Print Screen and the
// keypad's divide key. (The keypad's Enter shares its virtual-key code with the main Enter.)
constexpr int kExtendedKeys[] = {VK_RMENU, VK_RCONTROL, VK_INSERT,  VK_DELETE,   VK_HOME,
                                 VK_END,   VK_PRIOR,    VK_NEXT,    VK_LEFT,     VK_RIGHT,
                                 VK_UP,    VK_DOWN,     VK_NUMLOCK, VK_SNAPSHOT, VK_DIVIDE};

bool Extended(int vk) {
  for (int k : kExtendedKeys)
    if (k == vk) return true;
  return false;
}

constexpr UINT kSkip = CWP_SKIPINVISIBLE | CWP_SKIPDISABLED | CWP_SKIPTRANSPARENT;

}  // namespace

LPARAM KeyMessageParam(int vk, bool release) {
  const UINT scan = MapVirtualKeyW(static_cast<UINT>(vk), MAPVK_VK_TO_VSC) & 0xFFu;
  uint32_t bits = 1u;  // bits 0-15: repeat count
  bits |= scan << 16;  // bits 16-23: scan code
  if (Extended(vk)) bits |= 1u << 24;
  // Bit 30, the previous state, is 1 for a release (the key was down); bit 31, the transition
  // state, is 1 for a release. A press is a new press: both 0.
  if (release) bits |= (1u << 30) | (1u << 31);
  return static_cast<LPARAM>(bits);
}

HWND PostedInput::Target(POINT& at) const {
  HWND hwnd = bound_->hwnd.load();
  at = {x_, y_};
  if (!hwnd) return nullptr;
  // ChildWindowFromPointEx looks one level down; the walk goes on to the deepest window.
  for (int depth = 0; depth < 64; ++depth) {
    const HWND child = ChildWindowFromPointEx(hwnd, at, kSkip);
    if (!child || child == hwnd) break;
    MapWindowPoints(hwnd, child, &at, 1);
    hwnd = child;
  }
  return hwnd;
}

void PostedInput::PostMouse(UINT message, WPARAM buttons) {
  POINT at;
  if (const HWND target = Target(at))
    PostMessageW(target, message, buttons, MAKELPARAM(at.x, at.y));
}

void PostedInput::MoveTo(int x, int y) {
  x_ = x;
  y_ = y;
  PostMouse(WM_MOUSEMOVE, left_down_ ? MK_LBUTTON : 0);
}

void PostedInput::LeftDown() {
  left_down_ = true;
  PostMouse(WM_LBUTTONDOWN, MK_LBUTTON);
}

void PostedInput::LeftUp() {
  left_down_ = false;
  PostMouse(WM_LBUTTONUP, 0);
}

// A key goes where a click at the pointer would have put the keyboard focus.
void PostedInput::KeyDown(int vk) {
  POINT at;
  if (const HWND target = Target(at))
    PostMessageW(target, WM_KEYDOWN, static_cast<WPARAM>(vk), KeyMessageParam(vk, false));
}

void PostedInput::KeyUp(int vk) {
  POINT at;
  if (const HWND target = Target(at))
    PostMessageW(target, WM_KEYUP, static_cast<WPARAM>(vk), KeyMessageParam(vk, true));
}

}  // namespace qelvo
