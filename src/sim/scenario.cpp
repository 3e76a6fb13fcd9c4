/*
 * Turns scenario JSON text into a Scenario, refusing whatever it does not fully understand.
 * ParseScenario checks the top-level keys, then hands nested parts to ParseRule and ParseThings,
 * which rest on small readers such as Int, Str and Ints. Each reader receives the value together
 * with its place, for example "rules[2].when.click", and a fault leaves through Fail as a
 * ScenarioError carrying that place. Objects must go through OnlyKeys before their members are
 * looked up, since the later lookups assume an object. A field absent from the JSON keeps its
 * default.
 */
#include "sim/scenario.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "core/clock.h"
#include "core/file_read.h"
#include "script/script.h"

namespace qelvo::sim {
namespace {

using json = nlohmann::json;

// An empty `where` means the top level, and the message then stands alone without a leading colon.
// Being noreturn, it lets callers use the value after a failed check without another branch.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  throw ScenarioError(where.empty() ? what : where + ": " + what);
}

std::string Join(const std::string& where, const std::string& key) {
  return where.empty() ? key : where + "." + key;
}

// A misspelt optional key is an error here instead of silently leaving the default in place.
void OnlyKeys(const json& j, const std::string& where, std::initializer_list<const char*> keys) {
  if (!j.is_object()) Fail(where, "expected an object");
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool known = false;
    for (const char* k : keys) known = known || it.key() == k;
    if (!known) Fail(where.empty() ? "top level" : where, "unknown key \"" + it.key() + "\"");
  }
}

int64_t Int(const json& j, const std::string& where) {
  if (!j.is_number_integer()) Fail(where, "expected an integer");
  // The library holds non-negative integers as unsigned, so 9223372036854775808 is still an
  // integer to it. Converting that to int64_t first would turn it negative, so the limit is tested
  // on the unsigned value.
  if (j.is_number_unsigned() && j.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
    Fail(where, "number out of range");
  return j.get<int64_t>();
}

int64_t NonNegative(const json& j, const std::string& where) {
  int64_t v = Int(j, where);
  if (v < 0) Fail(where, "expected a non-negative integer");
  return v;
}

std::string Str(const json& j, const std::string& where) {
  if (!j.is_string()) Fail(where, "expected a string");
  return j.get<std::string>();
}

// Exactly `n` integers, so callers may index the result up to n - 1 without checking its size.
std::vector<int> Ints(const json& j, size_t n, const std::string& where) {
  if (!j.is_array() || j.size() != n) Fail(where, "expected " + std::to_string(n) + " integers");
  std::vector<int> out;
  for (size_t i = 0; i < n; ++i) {
    int64_t v = Int(j[i], where + "[" + std::to_string(i) + "]");
    // Tested while still 64 bits wide, because the cast below would otherwise change a large value
    // silently.
    if (v < INT32_MIN || v > INT32_MAX) Fail(where, "coordinate out of range");
    out.push_back(static_cast<int>(v));
  }
  return out;
}

std::string Color(const json& j, const std::string& where) {
  std::string c = Str(j, where);
  bool ok = c.size() == 6;
  // The cast matters: std::isxdigit is undefined for a negative char, which a non-ASCII byte can
  // be. Both letter cases pass and are kept as written.
  for (char ch : c) ok = ok && std::isxdigit(static_cast<unsigned char>(ch));
  if (!ok) Fail(where, "expected six hexadecimal digits, got \"" + c + "\"");
  return c;
}

int64_t Time(const json& j, const std::string& where) {
  int64_t ms = 0;
  if (!ParseLocalTime(Str(j, where), ms)) Fail(where, "expected \"YYYY-MM-DD HH:MM:SS\"");
  return ms;
}

// The keys present decide the kind: "text" with or without "color" is a word, "pic" alone a
// template, "color" alone a pixel. So {"text": "go", "at": [5, 6]} becomes a white word at (5, 6).
Thing ParseThing(const json& j, const std::string& where) {
  OnlyKeys(j, where, {"id", "text", "pic", "color", "at", "similarity"});
  Thing t;
  // Presence is tested before any lookup because operator[] on a const json must not be given a
  // missing key.
  const bool text = j.contains("text"), pic = j.contains("pic"), color = j.contains("color");
  if (text && pic) Fail(where, "a thing is a text or a pic, not both");
  if (pic && color) Fail(where, "a pic has no color");
  if (text) {
    t.kind = Thing::Kind::kText;
    t.value = Str(j["text"], Join(where, "text"));
    t.color = color ? Color(j["color"], Join(where, "color")) : "ffffff";
  } else if (pic) {
    t.kind = Thing::Kind::kPic;
    t.value = Str(j["pic"], Join(where, "pic"));
  } else if (color) {
    t.kind = Thing::Kind::kColor;
    t.color = Color(j["color"], Join(where, "color"));
  } else {
    Fail(where, "a thing needs one of \"text\", \"pic\" or \"color\"");
  }
  if (!j.contains("at")) Fail(where, "a thing needs \"at\"");
  std::vector<int> at = Ints(j["at"], 2, Join(where, "at"));
  t.at = {at[0], at[1]};
  if (j.contains("id")) t.id = Str(j["id"], Join(where, "id"));
  if (j.contains("similarity")) {
    const json& s = j["similarity"];
    // Both ends are allowed. An integer 0 or 1 is accepted too, since is_number covers integers
    // and floats.
    if (!s.is_number() || s.get<double>() < 0 || s.get<double>() > 1)
      Fail(Join(where, "similarity"), "expected a number from 0 to 1");
    t.similarity = s.get<double>();
  }
  return t;
}

std::vector<Thing> ParseThings(const json& j, const std::string& where) {
  if (!j.is_array()) Fail(where, "expected an array of things");
  std::vector<Thing> out;
  for (size_t i = 0; i < j.size(); ++i)
    out.push_back(ParseThing(j[i], where + "[" + std::to_string(i) + "]"));
  return out;
}

// Reads the trigger first, then the optional effects. A rule without "remove" and "add" is
// accepted and changes nothing when it fires.
Rule ParseRule(const json& j, const std::string& where) {
  OnlyKeys(j, where, {"when", "delay", "remove", "add", "repeat"});
  Rule r;
  if (!j.contains("when")) Fail(where, "a rule needs \"when\"");
  const std::string w = Join(where, "when");
  const json& when = j["when"];
  OnlyKeys(when, w, {"click", "key", "clock", "elapsed"});
  // With the keys already limited to four names, a size of one leaves "elapsed" as the sole
  // possibility in the last branch below.
  if (when.size() != 1) Fail(w, "expected exactly one of click, key, clock, elapsed");
  if (when.contains("click")) {
    r.when = Rule::When::kClick;
    std::vector<int> c = Ints(when["click"], 4, Join(w, "click"));
    // Edges belong to the region, so x1 equal to x2 is valid and means a region one pixel wide.
    if (c[0] > c[2] || c[1] > c[3]) Fail(Join(w, "click"), "a region needs x1 <= x2 and y1 <= y2");
    r.rect = {c[0], c[1], c[2], c[3]};
  } else if (when.contains("key")) {
    r.when = Rule::When::kKey;
    r.key = static_cast<int>(NonNegative(when["key"], Join(w, "key")));
  } else if (when.contains("clock")) {
    r.when = Rule::When::kClock;
    r.moment = Time(when["clock"], Join(w, "clock"));
  } else {
    r.when = Rule::When::kElapsed;
    // Milliseconds from the start of the run, unlike "clock" above, which gives a local date and
    // time.
    r.moment = NonNegative(when["elapsed"], Join(w, "elapsed"));
  }
  if (j.contains("delay")) r.delay = NonNegative(j["delay"], Join(where, "delay"));
  if (j.contains("remove")) {
    const json& rm = j["remove"];
    if (!rm.is_array()) Fail(Join(where, "remove"), "expected an array of ids");
    for (size_t i = 0; i < rm.size(); ++i)
      r.remove.push_back(Str(rm[i], Join(where, "remove") + "[" + std::to_string(i) + "]"));
  }
  if (j.contains("add")) r.add = ParseThings(j["add"], Join(where, "add"));
  if (j.contains("repeat")) {
    if (!j["repeat"].is_boolean()) Fail(Join(where, "repeat"), "expected true or false");
    r.repeat = j["repeat"].get<bool>();
  }
  return r;
}

}  // namespace

// Backslashes are doubled so that a real line break, written \n, can be told from a backslash
// followed by the letter n, written \\n. Bytes from 0x80 up pass unchanged, which keeps UTF-8 text
// readable.
std::string EscapeLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (b < 0x20 || b == 0x7f) {
      // Room for the backslash, the x, two digits and the closing NUL.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", b);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

std::string ReadScenarioFile(const std::string& path) {
  FileRead file = ReadWholeFile(PathFromUtf8(path), kMaxScenarioBytes);
  if (!file.ok()) throw ScenarioError(FileFaultInEnglish(file.fault, kMaxScenarioBytes));
  // A member of a local is not moved by a plain return, so the move avoids copying up to
  // kMaxScenarioBytes.
  return std::move(file.bytes);
}

// The checks run in a fixed order and stop at the first fault, so a text with several faults
// reports just one.
Scenario ParseScenario(const std::string& text) {
  // The JSON reader takes a NUL byte for the end of the text; nothing may follow the value.
  if (size_t nul = text.find('\0'); nul != std::string::npos)
    throw ScenarioError("bad JSON: a NUL byte at byte " + std::to_string(nul + 1));
  json j;
  try {
    j = json::parse(text);
  } catch (const json::out_of_range& e) {
    throw ScenarioError(std::string("bad JSON: a number out of range: ") + e.what());
  } catch (const json::exception& e) {
    throw ScenarioError(std::string("bad JSON: ") + e.what());
  }
  OnlyKeys(j, "",
           {"clock", "seed", "options", "marks", "screen", "rules", "routine", "args", "limit"});
  Scenario s;
  // The default is a fixed moment, not the real time, so a scenario without a clock starts alike
  // on each run.
  s.clock = j.contains("clock") ? Time(j["clock"], "clock") : FromLocalTime(2026, 12, 14, 9, 0, 0);
  if (j.contains("seed")) {
    int64_t seed = NonNegative(j["seed"], "seed");
    if (seed > UINT32_MAX) Fail("seed", "too large");
    s.seed = static_cast<uint32_t>(seed);
  }
  if (j.contains("options")) {
    if (!j["options"].is_object()) Fail("options", "expected an object of texts");
    // The library's default object keeps its keys sorted, so options arrive in key order: {"b":
    // "1", "a": "2"} yields a before b. Their names are not checked here.
    for (auto it = j["options"].begin(); it != j["options"].end(); ++it)
      s.options.emplace_back(it.key(), Str(it.value(), "options." + it.key()));
  }
  if (j.contains("marks")) {
    if (!j["marks"].is_object()) Fail("marks", "expected an object of texts");
    for (auto it = j["marks"].begin(); it != j["marks"].end(); ++it) {
      bool known = false;
      // Labels are compared exactly, letter case included, with the list in kMarkLabels.
      for (const char* label : kMarkLabels) known = known || it.key() == label;
      if (!known) Fail("marks", "unknown mark label \"" + it.key() + "\"");
      s.marks[it.key()] = Str(it.value(), "marks." + it.key());
    }
  }
  if (j.contains("screen")) s.screen = ParseThings(j["screen"], "screen");
  if (j.contains("rules")) {
    if (!j["rules"].is_array()) Fail("rules", "expected an array of rules");
    for (size_t i = 0; i < j["rules"].size(); ++i)
      s.rules.push_back(ParseRule(j["rules"][i], "rules[" + std::to_string(i) + "]"));
  }
  if (j.contains("routine")) s.routine = Str(j["routine"], "routine");
  if (j.contains("args")) {
    const json& a = j["args"];
    if (!a.is_array()) Fail("args", "expected an array");
    for (size_t i = 0; i < a.size(); ++i) {
      const std::string w = "args[" + std::to_string(i) + "]";
      // The JSON type picks the variant's alternative: 5 becomes an int64_t and "5" a std::string.
      // Fractions, booleans and null are refused.
      if (a[i].is_number_integer())
        s.args.emplace_back(a[i].get<int64_t>());
      else if (a[i].is_string())
        s.args.emplace_back(a[i].get<std::string>());
      else
        Fail(w, "expected a string or an integer");
    }
    // An empty "args" array is still fine without a routine.
    if (!s.routine && !s.args.empty()) Fail("args", "arguments without a routine");
  }
  if (j.contains("limit")) {
    OnlyKeys(j["limit"], "limit", {"elapsed", "records"});
    // The two limits are independent, so giving one leaves the other at its default. Zero is
    // accepted.
    if (j["limit"].contains("elapsed"))
      s.limit_elapsed = NonNegative(j["limit"]["elapsed"], "limit.elapsed");
    if (j["limit"].contains("records"))
      s.limit_records = NonNegative(j["limit"]["records"], "limit.records");
  }
  return s;
}

}  // namespace qelvo::sim
