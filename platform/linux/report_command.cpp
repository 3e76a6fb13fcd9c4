/*
 * Turns one or more run journals into a single summary. The arguments are gathered first and
 * repeated files dropped; then each journal is read whole, unpacked if compressed, and fed to one
 * builder, whose finished report goes to standard output and, on request, to an HTML page. A
 * journal that cannot be read ends the command with 2 before any of the report is printed.
 */
#include "report_command.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/file_read.h"
#include "core/gzip.h"
#include "image_file.h"
#include "report/report.h"

namespace qelvo {

int ReportCommand(int argc, char** argv) {
  std::vector<std::string> journals;
  std::string html;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--html") {
      if (i + 1 >= argc) {
        std::cerr << "--html: a file name is missing\n";
        return 2;
      }
      html = argv[++i];
    } else if (!a.empty() && a[0] == '-') {
      std::cerr << "unknown option " << a << "\n";
      return 2;
    } else {
      journals.push_back(a);
    }
  }
  if (journals.empty()) {
    std::cerr << "usage: qelvo-pilot report JOURNAL... [--html FILE]\n";
    return 2;
  }
  // A journal named twice (by another path, a link) counts once. (A directory is refused by the
  // reading below.)
  std::vector<std::string> distinct;
  std::set<std::pair<dev_t, ino_t>> seen;
  for (const std::string& file : journals) {
    struct stat st {};
    // stat follows links, so the device and inode agree for every name of one file. A path on
    // which stat fails is kept, so that the reading below can report it by name.
    if (::stat(file.c_str(), &st) == 0 && !seen.insert({st.st_dev, st.st_ino}).second) continue;
    distinct.push_back(file);
  }
  journals = std::move(distinct);
  report::Builder builder;
  for (const std::string& file : journals) {
    FileRead read = ReadWholeFile(PathFromUtf8(file), kFileSizeLimit);
    if (!read.ok()) {
      std::cerr << ReadFailure(file, read, kFileSizeLimit) << '\n';
      return 2;
    }
    // The journals of closed days are kept compressed.
    std::string text = std::move(read.bytes);
    if (LooksGzipped(text)) {
      std::string plain;
      // The limit is applied again to the unpacked size, since a small compressed file can grow
      // far beyond it.
      const GunzipFault fault = Gunzip(text, kFileSizeLimit, plain);
      if (fault != GunzipFault::kNone) {
        std::cerr << file << ": "
                  << (fault == GunzipFault::kTooLarge
                          ? "larger than " + std::to_string(kFileSizeLimit >> 20) +
                                " MiB uncompressed"
                          : std::string("broken gzip data"))
                  << '\n';
        return 2;
      }
      text = std::move(plain);
    }
    std::istringstream in(std::move(text));
    builder.Read(in);
  }
  const report::Report r = builder.Finish();
  // This has to come before the first output; the earlier messages all lead to a return, so
  // nothing has been written on this path.
  std::ios::sync_with_stdio(false);
  report::WriteText(r, std::cout);
  if (!html.empty()) {
    std::ofstream out(html, std::ios::binary | std::ios::trunc);
    report::WriteHtml(r, out);
    // Closing flushes, so the one check below catches a failed open, write or flush.
    out.close();
    if (!out) {
      std::cerr << html << ": cannot be written\n";
      return 1;
    }
  }
  return 0;
}

}  // namespace qelvo
