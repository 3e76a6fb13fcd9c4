// Compression of finished files with gzip (zlib).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace qelvo {

// Compresses `from` into the gzip file `to` and then removes `from`. When `to` exists already the
// new data is added as a further gzip member, which every gzip reader reads as one text after the
// other. `to` is replaced atomically: a failure (returned as false) leaves both files as they were.
// Neither file is reached through a link: a link under either name fails the compression. The
// new `to` is written first into a temporary file made new beside it (core/own_file.h).
bool GzipFileInto(const std::filesystem::path& from, const std::filesystem::path& to);

// True when `bytes` begin as a gzip file does.
bool LooksGzipped(std::string_view bytes);

enum class GunzipFault { kNone, kBroken, kTooLarge };

// The text of the gzip data `gz`, every member one after the other, into `out`: kBroken when the
// data is no gzip data or ends inside a member, kTooLarge when its text would be over `limit`
// bytes (a small file can hold a huge text); `out` is empty then.
GunzipFault Gunzip(std::string_view gz, uint64_t limit, std::string& out);

}  // namespace qelvo
