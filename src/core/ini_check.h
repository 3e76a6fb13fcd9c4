// Whether a file the controller hands us reads as the GBK ini file it should be. The readers take
// whatever a file holds and find no keys in what they cannot read; at start-up the program says
// once what was wrong with each file, so a player need not guess why nothing is set.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/file_read.h"

namespace qelvo {

struct IniCheck {
  enum class Fault {
    kNone,
    kRefused,    // the reader refused it: no file, a directory, too large, no right to read it
    kEncoding,   // UTF-16 or UTF-8 with a byte-order mark, or NUL bytes: not GBK text
    kNoSection,  // GBK text, but the section the program reads is not in it
  };
  Fault fault = Fault::kNone;
  std::string problem;  // in Chinese, for the log: "是 UTF-16 编码（文件头 FF FE），不是 GBK"
};

// Looks at what reading the file gave, for the section `section` (UTF-8). A missing file is
// kRefused with the reader's reason; callers that expect files to be missing test that first.
IniCheck CheckIniFile(const FileRead& read, std::string_view section);

}  // namespace qelvo
