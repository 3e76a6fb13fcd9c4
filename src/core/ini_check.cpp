/*
 * Judges the bytes a read has already produced, without opening the file again, and reports the
 * first test that fails: refused read, byte-order mark, NUL byte, then missing section.
 */
#include "core/ini_check.h"

#include "core/ini.h"

namespace qelvo {
namespace {

IniCheck Found(IniCheck::Fault fault, std::string problem) {
  return {fault, std::move(problem)};
}

bool StartsWith(std::string_view bytes, std::string_view head) {
  return bytes.substr(0, head.size()) == head;
}

}  // namespace

IniCheck CheckIniFile(const FileRead& read, std::string_view section) {
  if (!read.ok()) return Found(IniCheck::Fault::kRefused, read.reason);
  const std::string& bytes = read.bytes;
  if (StartsWith(bytes, "\xFF\xFE"))
    return Found(IniCheck::Fault::kEncoding, "是 UTF-16 编码（文件头 FF FE），不是 GBK");
  if (StartsWith(bytes, "\xFE\xFF"))
    return Found(IniCheck::Fault::kEncoding, "是 UTF-16 编码（文件头 FE FF），不是 GBK");
  if (StartsWith(bytes, "\xEF\xBB\xBF"))
    return Found(IniCheck::Fault::kEncoding, "是带 BOM 的 UTF-8 编码（文件头 EF BB BF），不是 GBK");
  // Offsets count from 0 but the message from 1: a NUL at offset 4 is reported as byte 5.
  if (const size_t nul = bytes.find('\0'); nul != std::string::npos)
    return Found(IniCheck::Fault::kEncoding,
                 "含有 NUL 字节（第 " + std::to_string(nul + 1) + " 个字节），不是 GBK 文本");
  // Comes last: a byte-order mark directly before the header would hide it and look like a missing
  // section.
  if (!IniHasSection(bytes, section))
    return Found(IniCheck::Fault::kNoSection, "没有 [" + std::string(section) + "] 节");
  return {};
}

}  // namespace qelvo
