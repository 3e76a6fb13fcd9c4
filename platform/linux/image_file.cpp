#include "image_file.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#include <stb/stb_image.h>

#include "core/file_read.h"
#include "vision/bmp.h"

namespace qelvo {

std::string ReadFailure(const std::string& path, const FileRead& file, uint64_t limit) {
  return path + ": " + FileFaultInEnglish(file.fault, limit);
}

bool LoadScreenshot(const std::string& path, vision::Image& image, std::string& error) {
  const FileRead file = ReadWholeFile(PathFromUtf8(path));
  if (!file.ok()) {
    error = ReadFailure(path, file, kFileSizeLimit);
    return false;
  }
  const std::string& bytes = file.bytes;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
    vision::Decoded d = vision::DecodeBmp({data, bytes.size()});
    if (!d.ok()) {
      error = path + ": " + d.error;
      return false;
    }
    image = std::move(d.image);
    for (uint32_t& p : image.pixels) p |= 0xFF000000u;  // a screenshot has no transparency
    return true;
  }
  int w = 0, h = 0, n = 0;
  if (bytes.size() > INT32_MAX ||
      !stbi_info_from_memory(data, static_cast<int>(bytes.size()), &w, &h, &n)) {
    error = path + ": not a picture (PNG or BMP)";
    return false;
  }
  if (w <= 0 || h <= 0 || w > vision::kMaxSide || h > vision::kMaxSide) {
    error = path + ": larger than 4096 pixels a side, or empty";
    return false;
  }
  unsigned char* rgba = stbi_load_from_memory(data, static_cast<int>(bytes.size()), &w, &h, &n, 4);
  if (!rgba) {
    error = path + ": not a picture (" + stbi_failure_reason() + ")";
    return false;
  }
  image = vision::Image(w, h);
  for (size_t i = 0; i < image.pixels.size(); ++i)
    image.pixels[i] = vision::Rgb(rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2]);
  stbi_image_free(rgba);
  return true;
}

}  // namespace qelvo
