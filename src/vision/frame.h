// Pixels as the engine sees them: 32-bit words 0xAARRGGBB (in memory B, G, R, A, as a Windows
// 32-bit DIB), rows `stride` pixels apart. A frame's pixel (0, 0) shows the client point
// (origin_x, origin_y): a window capture starts at 0, 0; the pixel simulation draws only the
// parts of a scene that hold something and places each part where it lies.
#pragma once

#include <cstdint>
#include <vector>

namespace qelvo::vision {

inline constexpr int kMaxSide = 4096;  // the largest picture side we read or capture

inline uint32_t Rgb(int r, int g, int b) {
  return 0xFF000000u | (static_cast<uint32_t>(r & 255) << 16) |
         (static_cast<uint32_t>(g & 255) << 8) | static_cast<uint32_t>(b & 255);
}
inline int Red(uint32_t p) {
  return static_cast<int>((p >> 16) & 255);
}
inline int Green(uint32_t p) {
  return static_cast<int>((p >> 8) & 255);
}
inline int Blue(uint32_t p) {
  return static_cast<int>(p & 255);
}

// A view of pixels owned elsewhere.
struct Frame {
  const uint32_t* pixels = nullptr;
  int width = 0, height = 0;
  int stride = 0;  // in pixels
  int origin_x = 0, origin_y = 0;

  const uint32_t* Row(int y) const { return pixels + static_cast<std::ptrdiff_t>(y) * stride; }
  uint32_t At(int x, int y) const { return Row(y)[x]; }
};

// Pixels owned: a decoded picture, a template, a rendered part of a scene.
struct Image {
  int width = 0, height = 0;
  int origin_x = 0, origin_y = 0;
  std::vector<uint32_t> pixels;  // width * height, rows top to bottom

  Image() = default;
  Image(int w, int h, uint32_t fill = 0) : width(w), height(h), pixels(size_t(w) * h, fill) {}
  uint32_t& At(int x, int y) { return pixels[size_t(y) * width + x]; }
  uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
  Frame View() const { return {pixels.data(), width, height, width, origin_x, origin_y}; }
  bool empty() const { return pixels.empty(); }
};

}  // namespace qelvo::vision
