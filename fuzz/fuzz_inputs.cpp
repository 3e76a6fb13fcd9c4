// One libFuzzer target for the text that reaches us from outside: URLs and pages from the
// operator's servers, the controller's ini files, the template bitmaps and dictionary of the
// resource directory, and any file as the one file reader takes it, with what it feeds: the ini
// check of the start-up, the journals of the report (compressed or not). Besides the sanitizers' checks it asserts the properties the sign-in and
// the searches rely on.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <sstream>

#include "core/file_read.h"
#include "core/gzip.h"
#include "core/ini.h"
#include "core/ini_check.h"
#include "core/text.h"
#include "report/report.h"
#include "vision/bmp.h"
#include "vision/dictionary.h"
#include "web/http_request.h"
#include "web/login.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
  }
}

void SplitUrlHolds(std::string_view url) {
  const qelvo::UrlParts p = qelvo::SplitUrl(url);
  Check(!p.path.empty() && p.path[0] == '/', "the path starts with /");
  Check(p.host.find('/') == std::string::npos && p.host.find(':') == std::string::npos,
        "the host holds neither / nor :");
  Check(p.port >= 0 && p.port <= 65535, "the port is 0 or a real port");
  Check(p.host.size() + p.path.size() <= url.size() + 1, "the parts come from the URL");
}

void PercentCodingHolds(std::string_view text) {
  Check(qelvo::PercentDecode(text).size() <= text.size(), "decoding never grows the text");
  Check(qelvo::PercentDecode(qelvo::PercentEncode(text)) == text, "decoding undoes encoding");
}

// Every answer of the operator is the fuzz input: the sign-in must end, making at most four
// requests, whatever the pages say.
class EchoOperator : public qelvo::Transport {
 public:
  explicit EchoOperator(std::string_view page) : page_(page) {}
  qelvo::HttpReply Get(const qelvo::HttpGet& request) override {
    ++calls;
    SplitUrlHolds(request.url);
    return {200, page_, ""};
  }
  int calls = 0;

 private:
  std::string page_;
};

void SignInHolds(std::string_view page) {
  EchoOperator op(page);
  qelvo::LoginHooks hooks;
  const qelvo::LoginResult r =
      qelvo::SignInToPlatform({"hero", "secret", "12"}, {"u", "l", "s", "g"}, op, hooks);
  Check(op.calls >= 1 && op.calls <= 4, "at most four requests");
  Check(r.outcome != qelvo::LoginOutcome::kRefused, "a good server number is never refused");
}

// The ini file under test, removed when the fuzzer exits.
struct ScratchIni {
  std::string path = "/tmp/qelvo-fuzz-" + std::to_string(::getpid()) + ".ini";
  ~ScratchIni() { std::remove(path.c_str()); }
};

void IniReadHolds(std::string_view bytes) {
  static const ScratchIni scratch;
  const std::string& file = scratch.path;
  FILE* f = std::fopen(file.c_str(), "wb");
  if (f == nullptr) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  // Names from the input's first line as well as fixed ones, so matches happen.
  const std::string_view first = bytes.substr(0, bytes.find('\n'));
  const size_t eq = first.find('=');
  qelvo::IniRead(file, "s", "k");
  qelvo::IniRead(file, first, first.substr(0, eq));
  qelvo::IniRead(file, first.substr(eq == std::string_view::npos ? 0 : eq + 1), "k", "fallback");
}

// A template file: refused with a reason, or a picture of the size its header gives.
void BmpHolds(std::string_view bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const qelvo::vision::Decoded d = qelvo::vision::DecodeBmp({data, bytes.size()});
  Check(d.ok() == !d.image.empty(), "a picture exactly when not refused");
  if (!d.ok()) return;
  const qelvo::vision::Image& img = d.image;
  Check(img.width >= 1 && img.height >= 1 && img.width <= 4096 && img.height <= 4096,
        "sides from 1 to 4096");
  Check(img.pixels.size() == size_t(img.width) * size_t(img.height), "one word a pixel");
  const std::string again = qelvo::vision::EncodeBmp(img);
  const qelvo::vision::Decoded d2 =
      qelvo::vision::DecodeBmp({reinterpret_cast<const uint8_t*>(again.data()), again.size()});
  Check(d2.ok() && d2.image.pixels == img.pixels, "a written picture reads back the same");
}

// A dictionary: broken lines are named and skipped, good ones give glyphs that write back.
void DictionaryHolds(std::string_view text) {
  const qelvo::vision::DictionaryText d = qelvo::vision::ParseDictionary(text);
  for (const qelvo::vision::Glyph& g : d.glyphs) {
    Check(g.width >= 1 && g.height >= 1 && g.width <= 256 && g.height <= 256, "glyph sides");
    Check(g.bits.size() == size_t(g.width) * size_t(g.height), "one bit a pixel");
    const qelvo::vision::DictionaryText again =
        qelvo::vision::ParseDictionary(qelvo::Utf8ToGbk(qelvo::vision::FormatGlyph(g)));
    Check(again.glyphs.size() == 1 && again.glyphs[0].bits == g.bits, "a glyph writes back");
  }
  for (const std::string& f : d.faults) Check(f.rfind("line ", 0) == 0, "faults name the line");
}

// The file reader on a file of the input's bytes, with a limit taken from the input: the whole file
// exactly when it is within the limit; then what it feeds.
void FileReadHolds(std::string_view bytes) {
  static const ScratchIni scratch;
  const std::string file = scratch.path + ".any";
  FILE* f = std::fopen(file.c_str(), "wb");
  if (f == nullptr) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  const uint64_t limit = bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]) * 8u;
  const qelvo::FileRead r = qelvo::ReadWholeFile(file, limit);
  std::remove(file.c_str());
  Check(r.ok() == (bytes.size() <= limit), "read exactly when within the limit");
  Check(r.ok() ? r.bytes == bytes && r.reason.empty() : r.bytes.empty() && !r.reason.empty(),
        "the whole file, or nothing and a reason");

  const qelvo::IniCheck c = qelvo::CheckIniFile(qelvo::ReadWholeFile(file), "qbpz");
  Check(c.fault != qelvo::IniCheck::Fault::kNone, "a removed file is refused");
  qelvo::FileRead whole;
  whole.bytes = std::string(bytes);
  const qelvo::IniCheck check = qelvo::CheckIniFile(whole, "qbpz");
  Check((check.fault == qelvo::IniCheck::Fault::kNone) == check.problem.empty(),
        "a problem exactly when at fault");
  if (check.fault == qelvo::IniCheck::Fault::kNone)
    Check(bytes.find('\0') == std::string_view::npos && qelvo::IniHasSection(bytes, "qbpz"),
          "a good file is text with its section");

  // A journal, plain or compressed: the report reads and sums it whatever it holds.
  std::string text(bytes);
  if (qelvo::LooksGzipped(bytes)) {
    std::string plain;
    const qelvo::GunzipFault fault = qelvo::Gunzip(bytes, 1u << 20, plain);
    Check(plain.size() <= (1u << 20), "within the limit");
    Check(fault == qelvo::GunzipFault::kNone || plain.empty(), "nothing from broken data");
    text = plain;
  }
  qelvo::report::Builder builder;
  std::istringstream in(text);
  builder.Read(in);
  const qelvo::report::Report report = builder.Finish();
  Check(report.bad_lines <= report.lines, "bad lines are lines");
}

}  // namespace

// The first byte picks the check, the rest is the input: the text conversions behind the sign-in
// and the ini reader are slow under the sanitizers, and the URL checks should not wait for them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 7) {
    case 0:
      SplitUrlHolds(input);
      break;
    case 1:
      PercentCodingHolds(input);
      break;
    case 2:
      SignInHolds(input);
      break;
    case 3:
      IniReadHolds(input);
      break;
    case 4:
      BmpHolds(input);
      break;

    case 5:
      DictionaryHolds(input);
      break;
    default:
      FileReadHolds(input);
      break;
  }
  return 0;
}
