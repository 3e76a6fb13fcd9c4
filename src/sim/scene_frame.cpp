#include "sim/scene_frame.h"

#include <algorithm>
#include <fstream>

#include "core/text.h"
#include "sim/pixel_plugin.h"
#include "vision/bmp.h"
#include "vision/color_spec.h"
#include "vision/dictionary.h"

namespace qelvo::sim {
namespace {

using vision::Image;

// A file name in UTF-8 as a path on every system.
std::filesystem::path Utf8Path(const std::string& name) {
  return std::filesystem::path(
      std::u8string(reinterpret_cast<const char8_t*>(name.data()), name.size()));
}

bool WriteWhole(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

// Copies the pixels of `part` that are not `skip` into `frame`, cut at its edges.
void Blit(Image& frame, const Image& part, uint32_t skip) {
  for (int y = 0; y < part.height; ++y) {
    const int64_t fy = int64_t{part.origin_y} + y;
    if (fy < 0 || fy >= frame.height) continue;
    for (int x = 0; x < part.width; ++x) {
      const int64_t fx = int64_t{part.origin_x} + x;
      const uint32_t p = part.At(x, y);
      if (fx >= 0 && fx < frame.width && p != skip)
        frame.At(static_cast<int>(fx), static_cast<int>(fy)) = p;
    }
  }
}

void FillBox(Image& frame, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t colour) {
  x0 = std::max<int64_t>(x0, 0);
  y0 = std::max<int64_t>(y0, 0);
  x1 = std::min<int64_t>(x1, frame.width - 1);
  y1 = std::min<int64_t>(y1, frame.height - 1);
  for (int64_t y = y0; y <= y1; ++y)
    for (int64_t x = x0; x <= x1; ++x) frame.At(static_cast<int>(x), static_cast<int>(y)) = colour;
}

// A template name that names a file right in the folder: no folder part, no drive, not "." or "..".
bool PlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\:") == std::string::npos;
}

}  // namespace

void LearnThings(PixelAlphabet& alphabet, const std::vector<Thing>& things) {
  for (const Thing& t : things) {
    if (!Drawable(t)) continue;
    if (t.kind == Thing::Kind::kPic) alphabet.Picture(t.value);
    if (t.kind == Thing::Kind::kText) alphabet.Word(t.value);
  }
}

Image RenderFrame(PixelAlphabet& alphabet, const std::vector<Thing>& screen, int width,
                  int height) {
  Image frame(width, height, kScreenBackground);
  // Each picture on the patch of picture background that the pixel simulation gives it: every
  // place a template could be laid over it sees the same pixels.
  for (const Thing& t : screen)
    if (t.kind == Thing::Kind::kPic && Drawable(t))
      FillBox(frame, int64_t{t.at.x} - (kCellWidth - 1), int64_t{t.at.y} - (kCellHeight - 1),
              int64_t{t.at.x} + 2 * kCellWidth - 2, int64_t{t.at.y} + 2 * kCellHeight - 2,
              kPicBackground);
  // Nothing drawn is ever transparent black: it marks the pixels a part leaves alone.
  constexpr uint32_t kUntouched = 0;
  for (Thing::Kind kind : {Thing::Kind::kPic, Thing::Kind::kText})
    for (const Thing& t : screen) {
      if (t.kind != kind || !Drawable(t)) continue;
      Image cell(kCellWidth, kCellHeight, kUntouched);
      cell.origin_x = t.at.x;
      cell.origin_y = t.at.y;
      DrawThing(alphabet, cell, t, kPicBackground);
      Blit(frame, cell, kUntouched);
    }
  for (const Thing& t : screen) {
    uint32_t c = 0;
    if (t.kind != Thing::Kind::kColor || t.similarity < 1.0 - 1e-6) continue;
    if (!vision::ParseHex6(t.color, c)) continue;
    if (t.at.x >= 0 && t.at.x < width && t.at.y >= 0 && t.at.y < height)
      frame.At(t.at.x, t.at.y) = c;
  }
  return frame;
}

bool WriteResources(const PixelAlphabet& alphabet, const std::filesystem::path& dir,
                    const std::string& dictionary_name, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  for (const auto& [name, picture] : alphabet.Pictures()) {
    // A name that would lead out of the folder is no file of it.
    if (!PlainFileName(name)) continue;
    if (!WriteWhole(dir / Utf8Path(name), vision::EncodeBmp(picture))) {
      error = "cannot write " + (dir / Utf8Path(name)).string();
      return false;
    }
  }
  std::string dictionary;
  for (const vision::Glyph& g : alphabet.Dictionary())
    dictionary += Utf8ToGbk(vision::FormatGlyph(g)) + "\r\n";
  if (!WriteWhole(dir / Utf8Path(dictionary_name), dictionary)) {
    error = "cannot write " + (dir / Utf8Path(dictionary_name)).string();
    return false;
  }
  return true;
}

}  // namespace qelvo::sim
