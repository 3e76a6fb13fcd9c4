// Compression of finished files with gzip (zlib).
#pragma once

#include <filesystem>

namespace qelvo {

// Compresses `from` into the gzip file `to` and then removes `from`. When `to` exists already the
// new data is added as a further gzip member, which every gzip reader reads as one text after the
// other. `to` is replaced atomically: a failure (returned as false) leaves both files as they were.
bool GzipFileInto(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace qelvo
