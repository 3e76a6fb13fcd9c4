/*
 * Turns bitmap bytes into an Image of 0xAARRGGBB words, rows top to bottom, and writes such an
 * Image back out. DecodeBmp reads the header fields, refuses what it cannot handle, and copies
 * pixels only once the whole pixel block is known to lie inside the input. The order of the checks
 * matters, because later arithmetic and reads rely on earlier ones. EncodeBmp writes a form that
 * DecodeBmp accepts for images within its size limit.
 */
#include "vision/bmp.h"

#include <cstring>

namespace qelvo::vision {
namespace {

// Built byte by byte, lowest first, so neither alignment nor the host's byte order matters. The
// caller must have checked that `at + 4` bytes exist.
uint32_t U32(std::span<const uint8_t> b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
         uint32_t{b[at + 3]} << 24;
}
uint16_t U16(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

Decoded Refuse(std::string why) {
  return {Image{}, "not a usable bitmap: " + std::move(why)};
}

void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 255));
}

}  // namespace

Decoded DecodeBmp(std::span<const uint8_t> b) {
  // These 54 bytes cover every fixed field read below, and keep `b.size() - 14` from wrapping.
  if (b.size() < 14 + 40) return Refuse("shorter than its headers");
  if (b[0] != 'B' || b[1] != 'M') return Refuse("no \"BM\" signature");
  const uint32_t data_at = U32(b, 10);
  const uint32_t header = U32(b, 14);
  if (header < 40 || header > b.size() - 14) return Refuse("unknown header size");
  const int32_t w = static_cast<int32_t>(U32(b, 18));
  const int32_t h_raw = static_cast<int32_t>(U32(b, 22));
  const uint16_t planes = U16(b, 26);
  const uint16_t bpp = U16(b, 28);
  const uint32_t compression = U32(b, 30);
  if (planes != 1) return Refuse("planes is not 1");
  if (bpp != 24 && bpp != 32) return Refuse("only 24 and 32 bits a pixel are read");
  const bool bitfields = compression == 3 && bpp == 32;
  if (compression != 0 && !bitfields) return Refuse("compressed");
  // From a 52-byte header on, the masks are part of the header, at offset 54. After a 40-byte
  // header they follow it, which is offset 54 again.
  if (bitfields) {
    // Only the layout that 32-bit bitmaps use in practice: the masks right after the header.
    const size_t masks = header >= 52 ? 14 + 40 : 14 + header;
    if (masks + 12 > b.size()) return Refuse("colour masks cut off");
    // These masks mean the bytes lie as B, G, R, which is how the pixel loop reads them.
    if (U32(b, masks) != 0xFF0000u || U32(b, masks + 4) != 0xFF00u || U32(b, masks + 8) != 0xFFu)
      return Refuse("unusual colour masks");
  }
  // INT32_MIN has no positive counterpart, so it must be refused before the height is negated.
  if (w <= 0 || h_raw == 0 || h_raw == INT32_MIN) return Refuse("zero or negative size");
  const bool top_down = h_raw < 0;
  const int32_t h = top_down ? -h_raw : h_raw;
  if (w > kMaxSide || h > kMaxSide) return Refuse("larger than 4096 pixels a side");
  // Rows are padded to whole 4-byte units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
  // units, so 12 bytes for 9 bytes of colour.
  const uint64_t row_bytes = (uint64_t{static_cast<uint32_t>(w)} * bpp + 31) / 32 * 4;
  const uint64_t need = row_bytes * static_cast<uint32_t>(h);
  // `data_at` is compared with the size before the subtraction, which would otherwise wrap around
  // and let a bad offset pass.
  if (data_at < 14 + header || data_at > b.size() || b.size() - data_at < need)
    return Refuse("pixel data cut off or outside the file");
  Decoded out;
  out.image = Image(w, h);
  bool any_alpha = false;
  for (int32_t y = 0; y < h; ++y) {
    // In a bottom-up file of 3 rows, output row 0 comes from file row 2.
    const size_t src_row = top_down ? size_t(y) : size_t(h - 1 - y);
    const uint8_t* src = b.data() + data_at + src_row * row_bytes;
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* p = src + size_t(x) * (bpp / 8);
      const uint32_t a = bpp == 32 ? p[3] : 255;
      any_alpha |= bpp == 32 && a != 0;
      out.image.At(x, y) = a << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
    }
  }
  // A 32-bit bitmap whose alpha bytes are all 0 has no alpha channel: every pixel counts.
  if (bpp == 32 && !any_alpha)
    for (uint32_t& p : out.image.pixels) p |= 0xFF000000u;
  return out;
}

std::string EncodeBmp(const Image& image) {
  std::string out = "BM";
  const uint32_t data = uint32_t(image.pixels.size()) * 4;
  Put32(out, 14 + 40 + data);
  Put32(out, 0);
  Put32(out, 14 + 40);
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(image.width));
  // The negative height marks the rows as top-down, so the pixels can be written in the order they
  // are held.
  Put32(out, static_cast<uint32_t>(-image.height));
  // One plane and 32 bits a pixel, as two 16-bit fields. The explicit length is needed because the
  // text contains zero bytes.
  out += std::string("\x01\x00\x20\x00", 4);
  Put32(out, 0);
  Put32(out, data);
  // Four zero fields bring the header to its declared 40 bytes.
  for (int i = 0; i < 4; ++i) Put32(out, 0);
  for (uint32_t p : image.pixels) Put32(out, p);
  return out;
}

}  // namespace qelvo::vision
