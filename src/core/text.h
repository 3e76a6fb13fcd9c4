// Text at the edges of the program: everything inside is UTF-8, the ini files, profiles and the
// dictionary are GBK (code page 936) on disk.
#pragma once

#include <string>
#include <string_view>

namespace qelvo {

// GBK bytes to UTF-8. Bytes that are not valid GBK become U+FFFD.
std::string GbkToUtf8(std::string_view gbk);

// UTF-8 to GBK bytes. Characters that GBK cannot hold become "?", as Windows does.
std::string Utf8ToGbk(std::string_view utf8);

// Compares two UTF-8 texts with ASCII letters folded to lower case, as the ini functions match
// section and key names. Bytes of multi-byte characters are compared as they are.
bool EqualsAsciiNoCase(std::string_view a, std::string_view b);

// Blanks (space and tab) removed from both ends.
std::string_view TrimBlanks(std::string_view s);

}  // namespace qelvo
