/*
 * Packs a finished file into a gzip archive that grows by one member per call. The old archive is
 * copied to a temporary file, zlib's output for the new data follows it, and a rename puts the
 * result in place. The source is removed only after that, so it is there until the archive holds
 * its data.
 */
#include "core/gzip.h"

#include <zlib.h>

#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace qelvo {
namespace {

namespace fs = std::filesystem;

constexpr size_t kChunk = 64 * 1024;
// Deflate's window of 2^15 bytes, plus 16 for the gzip header and trailer.
constexpr int kGzipWindowBits = 15 + 16;
constexpr int kMemLevel = 8;

bool Deflate(std::ifstream& in, std::ofstream& out) {
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, kMemLevel,
                   Z_DEFAULT_STRATEGY) != Z_OK)
    return false;
  std::vector<char> input(kChunk), output(kChunk);
  bool ok = true;
  int flush = Z_NO_FLUSH;
  while (ok && flush != Z_FINISH) {
    in.read(input.data(), static_cast<std::streamsize>(input.size()));
    if (in.bad()) {
      ok = false;
      break;
    }
    // Z_FINISH goes with the last input, which may be empty: a file of 128 KiB fills two reads
    // without meeting the end, and a third of 0 bytes ends the stream.
    flush = in.eof() ? Z_FINISH : Z_NO_FLUSH;
    z.next_in = reinterpret_cast<Bytef*>(input.data());
    z.avail_in = static_cast<uInt>(in.gcount());
    // A full output buffer may mean that more is waiting, so deflate runs again until it leaves
    // room.
    do {
      z.next_out = reinterpret_cast<Bytef*>(output.data());
      z.avail_out = static_cast<uInt>(output.size());
      if (deflate(&z, flush) == Z_STREAM_ERROR) {
        ok = false;
        break;
      }
      out.write(output.data(), static_cast<std::streamsize>(output.size() - z.avail_out));
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  return ok && out.good();
}

}  // namespace

bool GzipFileInto(const fs::path& from, const fs::path& to) {
  std::ifstream in(from, std::ios::binary);
  if (!in) return false;
  fs::path tmp = to;
  tmp += ".tmp";
  std::error_code ec;
  bool ok;
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    // The members already there come first, byte for byte.
    if (const auto size = fs::file_size(to, ec); !ec && size > 0) {
      std::ifstream before(to, std::ios::binary);
      out << before.rdbuf();
    }
    ok = out.good() && Deflate(in, out);
    out.flush();
    ok = ok && out.good();
  }
  if (ok) fs::rename(tmp, to, ec);
  if (!ok || ec) {
    fs::remove(tmp, ec);
    return false;
  }
  in.close();
  fs::remove(from, ec);
  return true;
}

}  // namespace qelvo
