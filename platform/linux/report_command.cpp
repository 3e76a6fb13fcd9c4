#include "report_command.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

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
  // A directory is no journal; a journal named twice (by another path, a link) counts once.
  namespace fs = std::filesystem;
  std::vector<std::string> distinct;
  std::set<std::pair<dev_t, ino_t>> seen;
  for (const std::string& file : journals) {
    std::error_code ec;
    if (fs::is_directory(file, ec)) {
      std::cerr << "report: " << file << " 是目录，不是运行记录（给出 .journal.jsonl 文件）\n";
      return 2;
    }
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 && !seen.insert({st.st_dev, st.st_ino}).second) continue;
    distinct.push_back(file);
  }
  journals = std::move(distinct);
  report::Builder builder;
  for (const std::string& file : journals) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::cerr << file << ": cannot be read\n";
      return 2;
    }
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
