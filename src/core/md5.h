// MD5 (RFC 1321), for the sign-in digest. Our own few lines rather than a library, so the core
// stays free of outside dependencies on every platform it is built for.
#pragma once

#include <string>
#include <string_view>

namespace qelvo {

// The MD5 digest of `bytes` as 32 lower-case hexadecimal digits.
std::string Md5Hex(std::string_view bytes);

}  // namespace qelvo
