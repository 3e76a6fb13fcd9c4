#include <iconv.h>

#include <cerrno>
#include <stdexcept>

#include "core/codepage.h"

namespace qelvo {
namespace {

// One iconv converter per direction and thread: opening one costs far more than a conversion.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv cannot convert text");
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  iconv_t get() {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    return cd_;
  }

 private:
  iconv_t cd_;
};

iconv_t ConverterFor(const char* to, const char* from) {
  thread_local Converter to_utf8("UTF-8", "CP936");
  thread_local Converter to_gbk("CP936", "UTF-8");
  return std::string_view(to) == "UTF-8" ? to_utf8.get() : to_gbk.get();
}

// One conversion through iconv. `bad` is written in place of input it cannot convert.
std::string Convert(const char* to, const char* from, std::string_view in, std::string_view bad) {
  iconv_t cd = ConverterFor(to, from);
  std::string out;
  out.reserve(in.size() * 3 / 2 + 4);
  char buffer[4096];
  char* src = const_cast<char*>(in.data());
  size_t left = in.size();
  while (left > 0) {
    char* dst = buffer;
    size_t room = sizeof buffer;
    size_t rc = iconv(cd, &src, &left, &dst, &room);
    out.append(buffer, dst - buffer);
    if (rc == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: skip one input unit and mark it.
      out.append(bad);
      size_t skip = 1;
      if (std::string_view(from) == "UTF-8") {
        unsigned char c = static_cast<unsigned char>(*src);
        skip = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        // Never skip past the end or over the lead byte of the next character.
        size_t i = 1;
        while (i < skip && i < left && (static_cast<unsigned char>(src[i]) & 0xC0) == 0x80) ++i;
        skip = i;
      }
      if (skip > left) skip = left;
      src += skip;
      left -= skip;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

}  // namespace

std::string CodePageToUtf8(std::string_view gbk) {
  return Convert("UTF-8", "CP936", gbk, "\xEF\xBF\xBD");
}

std::string Utf8ToCodePage(std::string_view utf8) {
  return Convert("CP936", "UTF-8", utf8, "?");
}

}  // namespace qelvo
