// Ini files with the behaviour of the Windows private-profile functions, which the controller
// program uses on the same files. Names and values are UTF-8 here and GBK on disk.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qelvo {

// Reads `key` of `section`. Sections and keys match without regard to ASCII case; blanks around
// keys and values are trimmed; a value wholly enclosed in matching double or single quotes comes
// back without them; the first match wins. A missing file, section or key gives `fallback`.
// The file is read again only when it changed since the last read (core/ini_cache.h).
std::string IniRead(const std::filesystem::path& file, std::string_view section,
                    std::string_view key, std::string_view fallback = {});

// The value of `key` in `section` of an ini file's bytes (GBK), by the rules of IniRead; nothing
// when the section or key is missing.
std::optional<std::string> IniFindInText(std::string_view text, std::string_view section,
                                         std::string_view key);

// Whether the ini file's bytes (GBK) hold a header of `section`, by the rules of IniRead.
bool IniHasSection(std::string_view text, std::string_view section);

// Writes `key` = `value` in `section`: the value is replaced in place, or the key is appended at
// the end of its section, or a new section is appended at the end of the file. Every other line
// stays as it was. The file is replaced atomically. Returns false, writing nothing, when a name or
// the value holds CR or LF, the section name is not usable (IniSectionNameUsable), the key is
// empty or holds "=", or the file cannot be written. An empty section name is the section "[]".
//
// Writers share the file with other processes (the controller, the other instances): each write
// holds the lock file beside it (the file's name with ".lock" added) from the read to the replace,
// waiting at most 2 s for it (then it tells SetIniNotice's report and writes anyway), and a file
// replaced by someone else between the read and the replace is read and changed again.
bool IniWrite(const std::filesystem::path& file, std::string_view section, std::string_view key,
              std::string_view value);

// True when `section` can be written as a section header that reads back as the same name: no
// CR, LF or NUL, and no trailing half of a double-byte character.
bool IniSectionNameUsable(std::string_view section);

// Where IniWrite reports, in one line, a write that went ahead without the lock file. Nothing is
// reported until one is set.
void SetIniNotice(std::function<void(std::string_view line)> report);

}  // namespace qelvo
