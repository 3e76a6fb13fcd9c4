// The GBK conversion of text.h on Windows: through UTF-16 with the system's code-page functions.
#include "core/codepage.h"

#include <windows.h>

#include "wide.h"

namespace qelvo {
namespace {

constexpr UINT kGbk = 936;

}  // namespace

std::string CodePageToUtf8(std::string_view gbk) {
  if (gbk.empty()) return {};
  // Without MB_ERR_INVALID_CHARS every byte that is no GBK character becomes a replacement
  // character instead of failing the whole text.
  const int n = MultiByteToWideChar(kGbk, 0, gbk.data(), static_cast<int>(gbk.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(kGbk, 0, gbk.data(), static_cast<int>(gbk.size()), wide.data(), n);
  return WideToUtf8(wide);
}

std::string Utf8ToCodePage(std::string_view utf8) {
  if (utf8.empty()) return {};
  const std::wstring wide = Utf8ToWide(utf8);
  const int n = WideCharToMultiByte(kGbk, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  // The default character of the code page ("?") stands for what GBK cannot hold.
  WideCharToMultiByte(kGbk, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr,
                      nullptr);
  return out;
}

}  // namespace qelvo
