// The conversion between UTF-8 and code page 936 (GBK) that text.h builds on. Each platform brings
// its own: iconv on Linux (codepage_iconv.cpp), the system's code-page functions on Windows.
#pragma once

#include <string>
#include <string_view>

namespace qelvo {

// GBK bytes to UTF-8; bytes that are not valid GBK become U+FFFD.
std::string CodePageToUtf8(std::string_view gbk);
// UTF-8 to GBK bytes; characters that GBK cannot hold become "?".
std::string Utf8ToCodePage(std::string_view utf8);

}  // namespace qelvo
