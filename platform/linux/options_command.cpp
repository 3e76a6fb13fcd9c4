/*
 * Prints the option catalogue in two forms: a tab-separated listing grouped by area, and a
 * Markdown page. The listing can be overlaid with one profile, whose bytes are turned to UTF-8 to
 * collect the section's keys; a catalogue lookup then splits these into values to show and keys to
 * warn of. Both forms walk the catalogue in its own order and print a heading whenever the area
 * changes, so the entries of one area must stand together there or its heading repeats.
 */
#include "options_command.h"

#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_read.h"
#include "core/ini.h"
#include "core/text.h"
#include "script/option_catalogue.h"

namespace qelvo {
namespace {

// Keys under another heading of a profile are neither shown nor warned of.
constexpr std::string_view kSection = "运行配置";

void OptionsUsage(std::ostream& out) {
  out << "usage: qelvo-pilot options [--profile FILE] [--markdown]\n"
         "  lists every option of a profile (section 运行配置) by area: key, kind, meaning;\n"
         "  --profile FILE  also shows the values FILE sets and warns of keys no routine reads\n"
         "  --markdown      prints the options page (docs/options.md)\n";
}

// What the value of an option means, in one short text.
std::string Values(const OptionSpec& o) {
  switch (o.kind) {
    case OptionKind::kCheckbox:
      return "1 为开，其他为关";
    case OptionKind::kRadio:
      return "1 为选中（单选组“" + std::string(o.group) + "”）";
    case OptionKind::kEdit:
      return "十进制整数 " + std::to_string(o.min) + " 到 " + std::to_string(o.max) +
             "，不是数字算 0";
    // Entries are numbered from 0, the index a profile stores: the values A and B give "0=A，1=B",
    // and an empty list gives an empty text.
    case OptionKind::kCombo: {
      std::string text;
      for (size_t i = 0; i < o.values.size(); ++i) {
        if (i) text += "，";
        text += std::to_string(i) + "=" + std::string(o.values[i]);
      }
      return text;
    }
  }
  return {};
}

// The keys of the section in the order of the file, each once (the first wins, as on reading).
std::vector<std::string> SectionKeys(std::string_view utf8) {
  std::vector<std::string> keys;
  bool in = false;
  size_t at = 0;
  // With <= the text after the last line feed is visited too, even when it is empty. For "a\nb",
  // of size 3, the start moves 0, 2, 4 and the loop ends.
  while (at <= utf8.size()) {
    size_t end = utf8.find('\n', at);
    if (end == std::string_view::npos) end = utf8.size();
    std::string_view line = TrimBlanks(utf8.substr(at, end - at));
    // Lines may end in CR LF; the second trim takes blanks that stood before the carriage return.
    if (!line.empty() && line.back() == '\r') line = TrimBlanks(line.substr(0, line.size() - 1));
    at = end + 1;
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      // Another heading, or one without its closing bracket, switches the section off; a later
      // heading of the right name switches it on again.
      const size_t close = line.find(']');
      in = close != std::string_view::npos &&
           EqualsAsciiNoCase(TrimBlanks(line.substr(1, close - 1)), kSection);
      continue;
    }
    const size_t eq = line.find('=');
    if (!in || eq == std::string_view::npos) continue;
    const std::string key(TrimBlanks(line.substr(0, eq)));
    if (key.empty()) continue;
    bool seen = false;
    // ASCII case is ignored and the first spelling is kept: "Name=1" followed by "NAME=2" yields
    // just "Name".
    for (const std::string& k : keys) seen = seen || EqualsAsciiNoCase(k, key);
    if (!seen) keys.push_back(key);
  }
  return keys;
}

}  // namespace

std::string OptionsMarkdown() {
  std::ostringstream out;
  out << "# 选项（配置文件的键）\n\n"
         "<!-- Made by `qelvo-pilot options --markdown`; a test keeps this page equal to it. "
         "-->\n\n"
         "Each profile is an ini file beside the program, `<profile name>.ini` (GBK), with every "
         "option in the section `[运行配置]`. The controller writes it; the program only reads "
         "it, afresh at every check, so a change counts at once. The key's prefix tells its "
         "kind:\n\n"
         "- `选择框_` (check box) and `单选框_` (radio button): on only when the value is exactly "
         "`1`; any other value, an empty value or a missing key is off. The members of one radio "
         "group are meant to have one of them on; the program reads each on its own.\n"
         "- `组合框_` (choice list): the index of the chosen entry in decimal (`0` is the first).\n"
         "- `编辑框_` (number field): a whole number in decimal; a value that is not a number "
         "(`1a`, ` 1`, `+1`) counts as 0.\n\n"
         "`qelvo-pilot options --profile FILE` shows what a profile sets and warns of every key "
         "in it that no routine reads (a misspelt key does nothing).\n\n";
  const std::span<const OptionSpec> all = OptionCatalogue();
  int count = 0;
  // The flag adds as 0 or 1, so this counts the options that are read, not the length of the
  // catalogue.
  for (const OptionSpec& o : all) count += o.read;
  out << "The program reads " << count << " keys.\n";
  // Starts empty, so the first named area opens a heading and a table of its own.
  std::string_view area;
  for (const OptionSpec& o : all) {
    if (o.area != area) {
      area = o.area;
      out << "\n## " << area << "\n\n| 键 | 说明 | 取值 |\n|---|---|---|\n";
    }
    out << "| `" << o.key << "` | " << o.description << (o.read ? "" : "（没有功能读取）") << " | "
        << Values(o) << " |\n";
  }
  return out.str();
}

int OptionsCommand(int argc, char** argv) {
  std::string profile;
  bool markdown = false;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      OptionsUsage(std::cout);
      return 0;
    } else if (a == "--markdown") {
      markdown = true;
    } else if (a == "--profile" && i + 1 < argc) {
      // Reached only when an argument follows; a closing --profile without a file name falls
      // through to the error below.
      profile = argv[++i];
    } else {
      std::cerr << "options: unexpected argument \"" << a
                << "\" (see qelvo-pilot options --help)\n";
      return 2;
    }
  }
  // The page does not depend on a profile, so a --profile given along with --markdown is not
  // opened.
  if (markdown) {
    std::cout << OptionsMarkdown();
    return 0;
  }
  std::map<std::string, std::string> set;
  std::vector<std::string> unread;
  if (!profile.empty()) {
    const FileRead file = ReadWholeFile(PathFromUtf8(profile), kIniSizeLimit);
    if (!file.ok()) {
      std::cerr << "options: 配置文件 " << profile << " 无法读取（" << file.reason << "）\n";
      return 1;
    }
    for (const std::string& key : SectionKeys(GbkToUtf8(file.bytes))) {
      const OptionSpec* o = FindOption(key);
      // A key the catalogue lists but marks as not read is warned of just like an unknown one.
      if (o == nullptr || !o->read) {
        unread.push_back(key);
        continue;
      }
      // The lookup gets the file's bytes as read, not the UTF-8 text that the loop takes its keys
      // from.
      set[key] = IniFindInText(file.bytes, kSection, key).value_or("");
    }
  }
  std::string_view area;
  for (const OptionSpec& o : OptionCatalogue()) {
    if (o.area != area) {
      area = o.area;
      std::cout << "[" << area << "]\n";
    }
    std::cout << o.key << '\t' << OptionKindName(o.kind) << '\t' << o.description;
    if (!o.group.empty()) std::cout << "（单选组：" << o.group << "）";
    if (!o.read) std::cout << "（没有功能读取）";
    if (!profile.empty()) {
      // A key set to nothing shows as "= " with no text after it, which keeps it apart from one
      // the profile lacks.
      const auto it = set.find(std::string(o.key));
      std::cout << '\t' << (it == set.end() ? std::string("（未设）") : "= " + it->second);
    }
    std::cout << '\n';
  }
  // The warnings close the list, on the same output: they are what the controller's author reads.
  for (const std::string& key : unread)
    std::cout << "警告：" << profile << " 中的键“" << key << "”没有任何功能读取（拼写错误？）\n";
  // Unread keys do not change the exit code: 1 stands for a profile that cannot be read, 2 for a
  // bad argument.
  return 0;
}

}  // namespace qelvo
