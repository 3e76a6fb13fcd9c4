#include "core/gzip.h"

#include <zlib.h>

#include <system_error>
#include <vector>

#include "core/own_file.h"

namespace qelvo {
namespace {

namespace fs = std::filesystem;

constexpr size_t kChunk = 64 * 1024;
// Deflate's window of 2^15 bytes, plus 16 for the gzip header and trailer.
constexpr int kGzipWindowBits = 15 + 16;
constexpr int kMemLevel = 8;

bool Deflate(OwnFile& in, OwnFile& out) {
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, kMemLevel,
                   Z_DEFAULT_STRATEGY) != Z_OK)
    return false;
  std::vector<char> input(kChunk), output(kChunk);
  bool ok = true;
  int flush = Z_NO_FLUSH;
  while (ok && flush != Z_FINISH) {
    const int64_t n = in.Read(input.data(), input.size());
    if (n < 0) {
      ok = false;
      break;
    }
    flush = n == 0 ? Z_FINISH : Z_NO_FLUSH;
    z.next_in = reinterpret_cast<Bytef*>(input.data());
    z.avail_in = static_cast<uInt>(n);
    do {
      z.next_out = reinterpret_cast<Bytef*>(output.data());
      z.avail_out = static_cast<uInt>(output.size());
      if (deflate(&z, flush) == Z_STREAM_ERROR) {
        ok = false;
        break;
      }
      const size_t made = output.size() - z.avail_out;
      if (made > 0 && !out.Write({output.data(), made})) {
        ok = false;
        break;
      }
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  return ok;
}

// Copies what `from` holds to the end of `out`; a missing `from` copies nothing.
bool CopyExisting(const fs::path& from, OwnFile& out) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(from, ec);
  if (ec || status.type() == fs::file_type::not_found) return true;
  OwnFile in(from, OwnFile::Mode::kRead);
  if (!in.is_open()) return false;  // a link, a directory, no right to read it
  std::vector<char> buffer(kChunk);
  for (;;) {
    const int64_t n = in.Read(buffer.data(), buffer.size());
    if (n < 0) return false;
    if (n == 0) return true;
    if (!out.Write({buffer.data(), static_cast<size_t>(n)})) return false;
  }
}

}  // namespace

bool GzipFileInto(const fs::path& from, const fs::path& to) {
  OwnFile in(from, OwnFile::Mode::kRead);
  if (!in.is_open()) return false;
  const fs::path tmp = OwnTempName(to);
  OwnFile out(tmp, OwnFile::Mode::kCreateNew);
  if (!out.is_open()) return false;
  std::error_code ec;
  // The members already there come first, byte for byte.
  bool ok = CopyExisting(to, out) && Deflate(in, out);
  ok = out.Close() && ok;
  if (ok) fs::rename(tmp, to, ec);
  if (!ok || ec) {
    fs::remove(tmp, ec);
    return false;
  }
  in.Close();
  fs::remove(from, ec);
  return true;
}

bool LooksGzipped(std::string_view bytes) {
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
         static_cast<unsigned char>(bytes[1]) == 0x8b;
}

GunzipFault Gunzip(std::string_view gz, uint64_t limit, std::string& out) {
  out.clear();
  z_stream z{};
  if (inflateInit2(&z, kGzipWindowBits) != Z_OK) return GunzipFault::kBroken;
  GunzipFault fault = GunzipFault::kNone;
  std::vector<char> buffer(kChunk);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
  size_t left = gz.size();
  bool at_member_end = false;
  for (;;) {
    // zlib counts in uInt: a large input is fed in pieces.
    if (z.avail_in == 0) {
      if (left == 0) break;
      const size_t piece = left > (1u << 30) ? (1u << 30) : left;
      z.avail_in = static_cast<uInt>(piece);
      left -= piece;
    }
    z.next_out = reinterpret_cast<Bytef*>(buffer.data());
    z.avail_out = static_cast<uInt>(buffer.size());
    const int rc = inflate(&z, Z_NO_FLUSH);
    const size_t made = buffer.size() - z.avail_out;
    if (out.size() + made > limit) {
      fault = GunzipFault::kTooLarge;
      break;
    }
    out.append(buffer.data(), made);
    if (rc == Z_STREAM_END) {
      // Another member may follow; whatever follows must be one.
      at_member_end = true;
      if (z.avail_in == 0 && left == 0) break;
      if (inflateReset(&z) != Z_OK) {
        fault = GunzipFault::kBroken;
        break;
      }
      continue;
    }
    at_member_end = false;
    if (rc == Z_OK || (rc == Z_BUF_ERROR && z.avail_in == 0)) continue;
    fault = GunzipFault::kBroken;
    break;
  }
  if (fault == GunzipFault::kNone && !at_member_end) fault = GunzipFault::kBroken;
  inflateEnd(&z);
  if (fault != GunzipFault::kNone) out.clear();
  return fault;
}

}  // namespace qelvo
