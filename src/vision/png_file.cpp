/*
 * Turns a frame into PNG bytes in memory, then puts them on disk under a temporary name and
 * renames that to the final one. The pixels become one stream of filtered rows, which zlib packs
 * into a single IDAT chunk between IHDR and IEND. An empty string carries an encoding failure to
 * the writer, which then leaves the disk untouched.
 */
#include "vision/png_file.h"

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <system_error>

namespace qelvo::vision {
namespace {

void PutBig32(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v >> 24));
  out.push_back(static_cast<char>(v >> 16));
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v));
}

// One chunk: length, type, data, and the CRC of type and data.
void PutChunk(std::string& out, const char (&type)[5], const std::string& data) {
  PutBig32(out, static_cast<uint32_t>(data.size()));
  const size_t from = out.size();
  // The array's fifth character is the terminator and stays out of the chunk.
  out.append(type, 4);
  out.append(data);
  const auto* bytes = reinterpret_cast<const Bytef*>(out.data() + from);
  PutBig32(out, static_cast<uint32_t>(crc32(0L, bytes, static_cast<uInt>(out.size() - from))));
}

}  // namespace

std::string EncodePng(const Frame& frame) {
  if (!frame.pixels || frame.width <= 0 || frame.height <= 0) return {};
  // Each row: filter type 0 (none), then R, G, B of each pixel.
  std::string raw;
  // A frame 2 wide and 2 high needs 2 * (1 + 6) = 14 bytes.
  raw.reserve(static_cast<size_t>(frame.height) * (1 + 3 * static_cast<size_t>(frame.width)));
  for (int y = 0; y < frame.height; ++y) {
    raw.push_back('\0');
    const uint32_t* row = frame.Row(y);
    for (int x = 0; x < frame.width; ++x) {
      raw.push_back(static_cast<char>(Red(row[x])));
      raw.push_back(static_cast<char>(Green(row[x])));
      raw.push_back(static_cast<char>(Blue(row[x])));
    }
  }
  // This is the worst case; compress2 replaces it with the length really used, and the resize cuts
  // off the rest.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packed_size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK)
    return {};
  packed.resize(packed_size);

  std::string header;
  PutBig32(header, static_cast<uint32_t>(frame.width));
  PutBig32(header, static_cast<uint32_t>(frame.height));
  // The explicit length keeps the zero bytes, at which a plain literal would end.
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter set, none
  std::string png("\x89PNG\r\n\x1a\n", 8);
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", {});
  return png;
}

bool WritePng(const Frame& frame, const std::string& path) {
  const std::string png = EncodePng(frame);
  if (png.empty()) return false;
  namespace fs = std::filesystem;
  const fs::path file(std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size()));
  fs::path part = file;
  part += ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    // Flushing brings out a late write error before the rename. A failed open ends here too, and
    // closing first lets Windows delete the file.
    if (!out.flush()) {
      out.close();
      std::error_code ec;
      fs::remove(part, ec);
      return false;
    }
  }
  std::error_code ec;
  fs::rename(part, file, ec);
  if (!ec) return true;
  fs::remove(part, ec);
  return false;
}

}  // namespace qelvo::vision
