/*
 * Frames are flattened to tightly packed RGB bytes, encoded in memory by stb_image_write, and
 * returned as a string. WritePng puts such a string on disk through a temporary neighbour file
 * that is renamed at the end. An empty string stands for failure between these steps.
 */
#include "vision/png_file.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace qelvo::vision {
namespace {

// stb may deliver a picture in several pieces, so each is added to the end of the string behind
// `context`.
void Append(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                             static_cast<size_t>(size));
}

// The frame's pixels as rows of R, G, B bytes, top row first, as stb_image_write takes them.
std::vector<unsigned char> RgbRows(const Frame& frame) {
  std::vector<unsigned char> rgb;
  rgb.reserve(static_cast<size_t>(frame.height) * 3 * static_cast<size_t>(frame.width));
  for (int y = 0; y < frame.height; ++y) {
    const uint32_t* row = frame.Row(y);
    for (int x = 0; x < frame.width; ++x) {
      rgb.push_back(static_cast<unsigned char>(Red(row[x])));
      rgb.push_back(static_cast<unsigned char>(Green(row[x])));
      rgb.push_back(static_cast<unsigned char>(Blue(row[x])));
    }
  }
  return rgb;
}

}  // namespace

std::string EncodePng(const Frame& frame) {
  if (!frame.pixels || frame.width <= 0 || frame.height <= 0) return {};
  const std::vector<unsigned char> rgb = RgbRows(frame);
  std::string png;
  // The last argument is the bytes from one row to the next: 100 pixels make 300, with no padding.
  if (!stbi_write_png_to_func(Append, &png, frame.width, frame.height, 3, rgb.data(),
                              frame.width * 3))
    return {};
  return png;
}

std::string EncodeBmp24(const Frame& frame) {
  if (!frame.pixels || frame.width <= 0 || frame.height <= 0) return {};
  const std::vector<unsigned char> rgb = RgbRows(frame);
  std::string bmp;
  if (!stbi_write_bmp_to_func(Append, &bmp, frame.width, frame.height, 3, rgb.data())) return {};
  return bmp;
}

bool WritePng(const Frame& frame, const std::string& path) {
  const std::string png = EncodePng(frame);
  if (png.empty()) return false;
  namespace fs = std::filesystem;
  // Going through char8_t makes the path read as UTF-8 on Windows too, not in the local code page.
  const fs::path file(std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size()));
  // The part file lies beside its target, so the rename stays within one directory.
  fs::path part = file;
  part += ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    // A failed open or write shows here as well, since the stream keeps its error state.
    if (!out.flush()) {
      out.close();
      std::error_code ec;
      fs::remove(part, ec);
      return false;
    }
  }
  std::error_code ec;
  // Replaces an existing file in one step; the stream was closed at the end of the block above, as
  // Windows may refuse to rename an open file.
  fs::rename(part, file, ec);
  if (!ec) return true;
  fs::remove(part, ec);
  return false;
}

}  // namespace qelvo::vision
