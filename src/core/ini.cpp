#include "core/ini.h"

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <random>
#include <system_error>
#include <vector>

#include "core/file_lock.h"
#include "core/file_read.h"
#include "core/file_stamp.h"
#include "core/ini_cache.h"
#include "core/text.h"

namespace qelvo {
namespace {

namespace fs = std::filesystem;

// Compares two GBK names with ASCII letters folded. A lead byte (0x81 and up) and its trail byte
// are compared exactly, so a trail byte that happens to look like a letter is never folded.
bool EqualsGbkNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 0x81) {
      if (x != y) return false;
      if (i + 1 < a.size()) {
        ++i;
        if (a[i] != b[i]) return false;
      }
      continue;
    }
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The file's bytes; a missing file is empty. False when the file is there but is no file we may
// rewrite (a directory, a device, over the size limit, unreadable): writing it anew would lose it.
bool ReadBytes(const fs::path& file, std::string& out) {
  FileRead r = ReadWholeFile(file, kIniSizeLimit);
  out = std::move(r.bytes);
  return r.ok() || r.fault == FileFault::kMissing;
}

// One line of the file, as raw bytes without its line break.
struct Line {
  size_t begin;  // offset of the first byte
  size_t end;    // offset after the last byte, before CR LF
  size_t next;   // offset of the next line
};

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    size_t next = nl == std::string_view::npos ? text.size() : nl + 1;
    size_t end = nl == std::string_view::npos ? text.size() : nl;
    if (end > pos && text[end - 1] == '\r') --end;
    lines.push_back({pos, end, next});
    pos = next;
  }
  return lines;
}

enum class Kind { kBlank, kComment, kSection, kEntry };

struct Parsed {
  Kind kind = Kind::kBlank;
  std::string_view name;   // section name or key, trimmed
  std::string_view value;  // raw value, trimmed
  bool has_value = false;  // the line has "="; a key without it reads as missing
  size_t value_begin = 0;  // offset within the line where the value part starts (after "=")
};

// The offset of the last `c` in GBK text that is a character of its own, not the trail byte of a
// double-byte character (a trail byte may be "]", as in "慮"); npos when there is none.
size_t FindLastGbk(std::string_view s, char c) {
  size_t found = std::string_view::npos;
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b >= 0x81 && b <= 0xFE && i + 1 < s.size()) {
      ++i;
      continue;
    }
    if (s[i] == c) found = i;
  }
  return found;
}

Parsed ParseLine(std::string_view line) {
  Parsed p;
  std::string_view t = TrimBlanks(line);
  if (t.empty()) return p;
  if (t.front() == ';') {
    p.kind = Kind::kComment;
    return p;
  }
  // A section header runs to its last "]"; a "[" line without one is no header, as in Windows.
  size_t close = t.front() == '[' ? FindLastGbk(t, ']') : std::string_view::npos;
  if (close != std::string_view::npos) {
    p.kind = Kind::kSection;
    p.name = TrimBlanks(t.substr(1, close - 1));
    return p;
  }
  p.kind = Kind::kEntry;
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) {
    p.name = t;
    p.value_begin = line.size();
    return p;
  }
  p.name = TrimBlanks(line.substr(0, eq));
  p.value = TrimBlanks(line.substr(eq + 1));
  p.has_value = true;
  p.value_begin = eq + 1;
  return p;
}

std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// A name for the temporary file that no other writer, in this process or another, is using.
std::string TempSuffix() {
  static std::atomic<unsigned> counter{0};
  static const unsigned salt = std::random_device{}();
  return "." + std::to_string(salt) + "-" + std::to_string(counter.fetch_add(1)) + ".tmp";
}

bool HasLineBreak(std::string_view s) {
  return s.find_first_of("\r\n") != std::string_view::npos;
}

// How long a writer waits for the lock file before it writes anyway.
constexpr int kLockWaitMs = 2000;

// What identifies one version of a file: a write by anyone gives a new one.
FileVersion StampOf(const fs::path& file) {
  return StampFile(file).version;
}

std::mutex notice_mu;
std::function<void(std::string_view)> notice;

void Notice(const std::string& line) {
  std::lock_guard<std::mutex> lock(notice_mu);
  if (notice) notice(line);
}

// `text` with `key` = `value` in `section` (all GBK).
std::string WithEntry(const std::string& text, const std::string& want_section,
                      const std::string& want_key, const std::string& gbk_value);

}  // namespace

std::optional<std::string> IniFindInText(std::string_view text, std::string_view section,
                                         std::string_view key) {
  const std::string want_section = Utf8ToGbk(TrimBlanks(section));
  const std::string want_key = Utf8ToGbk(TrimBlanks(key));
  bool in_section = false;
  for (const Line& l : SplitLines(text)) {
    Parsed p = ParseLine(text.substr(l.begin, l.end - l.begin));
    if (p.kind == Kind::kSection) {
      // The first section of that name is the one that counts.
      if (in_section) break;
      in_section = EqualsGbkNoCase(p.name, want_section);
    } else if (in_section && p.kind == Kind::kEntry && EqualsGbkNoCase(p.name, want_key)) {
      // Windows finds the first line of that key; without "=" it has no value.
      if (!p.has_value) return std::nullopt;
      return GbkToUtf8(Unquote(p.value));
    }
  }
  return std::nullopt;
}

bool IniHasSection(std::string_view text, std::string_view section) {
  const std::string want_section = Utf8ToGbk(TrimBlanks(section));
  for (const Line& l : SplitLines(text)) {
    const Parsed p = ParseLine(text.substr(l.begin, l.end - l.begin));
    if (p.kind == Kind::kSection && EqualsGbkNoCase(p.name, want_section)) return true;
  }
  return false;
}

std::string IniRead(const fs::path& file, std::string_view section, std::string_view key,
                    std::string_view fallback) {
  return CachedIniFile(file)->Read(section, key, fallback);
}

void SetIniNotice(std::function<void(std::string_view line)> report) {
  std::lock_guard<std::mutex> lock(notice_mu);
  notice = std::move(report);
}

bool IniSectionNameUsable(std::string_view section) {
  if (HasLineBreak(section) || section.find('\0') != std::string_view::npos) return false;
  // The header must read back as this very name: a name ending in half a GBK character would
  // swallow the closing "]".
  const std::string name = Utf8ToGbk(TrimBlanks(section));
  const std::string header = "[" + name + "]";
  const Parsed p = ParseLine(header);
  return p.kind == Kind::kSection && p.name == std::string_view(name);
}

bool IniWrite(const fs::path& file, std::string_view section, std::string_view key,
              std::string_view value) {
  if (HasLineBreak(key) || HasLineBreak(value) || !IniSectionNameUsable(section)) return false;
  if (TrimBlanks(key).empty() || key.find('=') != std::string_view::npos) return false;

  // One writer at a time in this program, and across programs the lock file beside the file:
  // every writer reads, changes and replaces the file while holding it.
  static std::mutex writers;
  std::lock_guard<std::mutex> lock(writers);
  fs::path lock_path = file;
  lock_path += ".lock";
  const FileLock file_lock(lock_path, kLockWaitMs);
  if (!file_lock.locked())
    Notice(lock_path.filename().string() + " 等待超过 2 秒, 照常写入 " + file.filename().string());

  const std::string want_section = Utf8ToGbk(TrimBlanks(section));
  const std::string want_key = Utf8ToGbk(TrimBlanks(key));
  const std::string gbk_value = Utf8ToGbk(value);

  // A writer that does not take the lock may replace the file meanwhile: the change is made again
  // on its version, so that write is not undone.
  constexpr int kAttempts = 20;
  for (int attempt = 1;; ++attempt) {
    FileVersion read_stamp = StampOf(file);
    std::string text;
    if (!ReadBytes(file, text)) return false;  // a missing file is written anew
    if (StampOf(file) != read_stamp && attempt < kAttempts) continue;
    const std::string out = WithEntry(text, want_section, want_key, gbk_value);

    // Write beside the file and rename over it, so a reader sees the old file or the new one.
    std::error_code ec;
    fs::path tmp = file;
    tmp += TempSuffix();
    {
      std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
      if (!o) return false;
      o.write(out.data(), static_cast<std::streamsize>(out.size()));
      o.flush();
      if (!o) {
        o.close();
        fs::remove(tmp, ec);
        return false;
      }
    }
    if (StampOf(file) != read_stamp && attempt < kAttempts) {
      fs::remove(tmp, ec);
      continue;
    }
    fs::rename(tmp, file, ec);
    if (ec) {
      fs::remove(tmp, ec);
      return false;
    }
    ForgetCachedIniFile(file);
    return true;
  }
}

namespace {

std::string WithEntry(const std::string& text, const std::string& want_section,
                      const std::string& want_key, const std::string& gbk_value) {
  const std::string eol =
      text.find("\r\n") != std::string::npos || text.find('\n') == std::string::npos ? "\r\n"
                                                                                     : "\n";
  std::string out;
  bool done = false;
  const std::vector<Line> lines = SplitLines(text);
  bool in_section = false, seen_section = false;
  size_t insert_at = std::string::npos;  // after the last entry of the section
  for (const Line& l : lines) {
    std::string_view line = std::string_view(text).substr(l.begin, l.end - l.begin);
    Parsed p = ParseLine(line);
    if (p.kind == Kind::kSection) {
      if (in_section) break;
      if (!seen_section && EqualsGbkNoCase(p.name, want_section)) {
        in_section = seen_section = true;
        insert_at = l.next;
      }
      continue;
    }
    if (!in_section) continue;
    if (p.kind == Kind::kEntry && EqualsGbkNoCase(p.name, want_key)) {
      // Replace the value in place and keep the key as it is written on disk.
      out = text.substr(0, l.begin);
      out += line.substr(0, p.value_begin);
      if (!p.has_value) out += "=";
      out += gbk_value;
      out += text.substr(l.end);
      done = true;
      break;
    }
    if (p.kind != Kind::kBlank) insert_at = l.next;
  }
  if (!done) {
    const std::string entry = want_key + "=" + gbk_value;
    if (seen_section) {
      out = text.substr(0, insert_at);
      if (!out.empty() && out.back() != '\n') out += eol;
      out += entry + eol;
      out += text.substr(insert_at);
    } else {
      out = text;
      if (!out.empty() && out.back() != '\n') out += eol;
      out += "[" + want_section + "]" + eol + entry + eol;
    }
  }
  return out;
}

}  // namespace

}  // namespace qelvo
