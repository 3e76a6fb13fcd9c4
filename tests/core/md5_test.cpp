/*
 * Compares Md5Hex with two independent sources: published digests for fixed texts, and OpenSSL for
 * generated bytes. The second covers lengths around the 64-byte block, where padding may need an
 * extra block.
 */
#include "core/md5.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>

namespace qelvo {
namespace {

// The digest is 32 lowercase hex digits, and the comparison is exact, so uppercase output would
// fail.
struct Md5Case {
  const char* input;
  const char* digest;
};

// The test suite of RFC 1321, appendix A.5.
const Md5Case kRfc1321Suite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"1234567890123456789012345678901234567890"  // "1234567890" eight times
     "1234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5Hex, Rfc1321Suite) {
  for (const Md5Case& c : kRfc1321Suite)
    EXPECT_EQ(Md5Hex(c.input), c.digest) << '"' << c.input << '"';
}

std::string OpenSslMd5Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < size; ++i) {
    // High half first: the byte 0xd4 becomes "d4".
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 0xf];
  }
  return out;
}

// Every length across the padding boundaries (55, 56, 63, 64 bytes and their multiples), with
// bytes of every value, agrees with OpenSSL's MD5.
TEST(Md5Hex, AgreesWithOpenSslAcrossBlockBoundaries) {
  // The fixed seed yields the same bytes on every run, so a failing length can be reproduced.
  std::mt19937 random(1321);
  for (size_t length = 0; length <= 300; ++length) {
    std::string bytes(length, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xff);
    ASSERT_EQ(Md5Hex(bytes), OpenSslMd5Hex(bytes)) << "length " << length;
  }
  // A long input of 16384 whole blocks, far beyond the lengths above.
  const std::string mebibyte(1 << 20, '\xa5');
  EXPECT_EQ(Md5Hex(mebibyte), OpenSslMd5Hex(mebibyte));
}

}  // namespace
}  // namespace qelvo
