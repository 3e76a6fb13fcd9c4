// The GBK conversion of text.h on Windows: through UTF-16 with the system's code-page functions.
#include <windows.h>

#include "core/codepage.h"

namespace qelvo {
namespace {

constexpr UINT kGbk = 936;

// `code_page` bytes to UTF-16. Without MB_ERR_INVALID_CHARS a byte that is no character of the
// code page becomes a replacement character instead of failing the whole text.
std::wstring ToWide(UINT code_page, std::string_view in) {
  const int n =
      MultiByteToWideChar(code_page, 0, in.data(), static_cast<int>(in.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0)
    MultiByteToWideChar(code_page, 0, in.data(), static_cast<int>(in.size()), wide.data(), n);
  return wide;
}

std::string FromWide(UINT code_page, const std::wstring& wide) {
  const int n = WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  // GBK's default character ("?") stands for what it cannot hold.
  if (n > 0)
    WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                        nullptr, nullptr);
  return out;
}

}  // namespace

std::string CodePageToUtf8(std::string_view gbk) {
  if (gbk.empty()) return {};
  return FromWide(CP_UTF8, ToWide(kGbk, gbk));
}

std::string Utf8ToCodePage(std::string_view utf8) {
  if (utf8.empty()) return {};
  return FromWide(kGbk, ToWide(CP_UTF8, utf8));
}

}  // namespace qelvo
