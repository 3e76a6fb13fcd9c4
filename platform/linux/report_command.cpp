#include "report_command.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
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
  std::ios::sync_with_stdio(false);
  report::WriteText(r, std::cout);
  if (!html.empty()) {
    std::ofstream out(html, std::ios::binary | std::ios::trunc);
    report::WriteHtml(r, out);
    out.close();
    if (!out) {
      std::cerr << html << ": cannot be written\n";
      return 1;
    }
  }
  return 0;
}

}  // namespace qelvo
