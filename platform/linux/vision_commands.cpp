/*
 * Three command-line tools for working on the picture search with saved screenshots. ProbeCommand
 * runs one routine against a picture that does not change and prints each search with its result;
 * PicCommand cuts a rectangle into a bitmap template; DictCommand draws the glyphs of a dictionary
 * or appends one cut from a screenshot. The two that write check their arguments before touching
 * the target. They return 2 for unusable input and 1 when the target cannot be written.
 */
#include "vision_commands.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "automation/plugin_table.h"
#include "core/clock.h"
#include "core/file_read.h"
#include "core/text.h"
#include "image_file.h"
#include "script/script.h"
#include "sim/routines.h"
#include "vision/dictionary.h"
#include "vision/png_file.h"
#include "vision/resources.h"
#include "vision/vision_plugin.h"

namespace qelvo {
namespace {

constexpr int kProbeSearches = 5000;           // one pass is far fewer
constexpr int64_t kProbeTime = 3600LL * 1000;  // virtual: the routine's waits cost nothing

// Answers each capture with the same picture. The frame handed out is a view of image_, so it is
// valid only as long as this object lives.
class StillFrame : public vision::FrameSource {
 public:
  explicit StillFrame(vision::Image image) : image_(std::move(image)) {}
  bool Capture(vision::Frame& f) override {
    f = image_.View();
    return true;
  }

 private:
  vision::Image image_;
};

class PrintLog : public LogSink {
 public:
  void AppendLog(std::string_view message) override { std::cout << "log\t" << message << '\n'; }
};

// Each option reads as empty, so check boxes and radio buttons count as off in a probe.
class NoOptions : public OptionSource {
 public:
  std::string ReadOption(std::string_view) override { return {}; }
};

// Keeps captions in memory, so a routine reads back what it has set; a label not yet set reads as
// empty.
class Marks : public MarkBoard {
 public:
  std::string Caption(std::string_view label) override {
    auto it = captions_.find(std::string(label));
    return it == captions_.end() ? std::string() : it->second;
  }
  void SetCaption(std::string_view label, std::string_view caption) override {
    captions_[std::string(label)] = caption;
  }

 private:
  std::map<std::string, std::string> captions_;
};

// Virtual time that ends the probe when a routine keeps waiting for what the still picture
// never shows.
class ProbeClock : public VirtualClock {
 public:
  ProbeClock(StopToken& stop) : VirtualClock(FromLocalTime(2026, 12, 14, 9, 0, 0)), stop_(stop) {}
  void Sleep(int64_t ms, const StopToken& stop) override {
    // The stop is requested before the sleep that would pass the limit: at 3599000 ms a wait of
    // 1000 still fits and one of 1001 does not. It goes through stop_ because the parameter is
    // const; ProbeCommand gives the clock and the script the same token.
    if (ElapsedMs() + ms > kProbeTime) stop_.RequestStop();
    VirtualClock::Sleep(ms, stop);
  }

 private:
  StopToken& stop_;
};

int ProbeUsage() {
  std::cerr << "usage: qelvo-pilot probe SCREENSHOT [--res DIR] [--dict FILE] [ROUTINE ARGS...]\n";
  return 2;
}

int DictUsage() {
  std::cerr << "usage: qelvo-pilot dict add DICT SCREENSHOT X Y W H COLORSPEC WORD | dict list "
               "DICT\n";
  return 2;
}

// True only when the whole text is a decimal number that fits an int: "12" and "-3" pass, while
// "12px", "+3", " 3" and an empty text do not. After a failure v may still have been written, as
// "12px" leaves 12 in it.
bool ParseInt(const std::string& s, int& v) {
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && end == s.data() + s.size();
}

std::string Similarity(float q) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(q));
  return buf;
}

}  // namespace

int ProbeCommand(int argc, char** argv) {
  std::string shot, res = ".", dict;
  std::vector<std::string> rest;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    // These two options may stand anywhere on the line. Of the other arguments the first is the
    // screenshot, the second the routine, and the rest belong to the routine.
    if (a == "--res" || a == "--dict") {
      if (i + 1 >= argc) return ProbeUsage();
      (a == "--res" ? res : dict) = argv[++i];
    } else if (shot.empty()) {
      shot = a;
    } else {
      rest.push_back(a);
    }
  }
  if (shot.empty()) return ProbeUsage();
  const std::string name = rest.empty() ? "ClearPopups" : rest[0];
  const sim::RoutineEntry* routine = sim::FindRoutine(name);
  if (!routine) {
    std::cerr << "probe: unknown routine \"" << name << "\"; the routines are:";
    for (const sim::RoutineEntry& r : sim::Routines()) std::cerr << ' ' << r.name;
    std::cerr << '\n';
    return 2;
  }
  vision::Image image;
  std::string error;
  if (!LoadScreenshot(shot, image, error)) {
    std::cerr << error << '\n';
    return 2;
  }
  std::vector<sim::ArgValue> args;
  for (size_t i = 1; i < rest.size(); ++i) {
    int v = 0;
    // An argument that is wholly a number is passed as an integer, anything else as text;
    // CheckArgs then decides whether the routine accepts it.
    if (ParseInt(rest[i], v))
      args.emplace_back(int64_t{v});
    else
      args.emplace_back(rest[i]);
  }
  try {
    sim::CheckArgs(*routine, args);
  } catch (const sim::ScenarioError& e) {
    std::cerr << name << ": " << e.what() << '\n';
    return 2;
  }

  // One token is shared by the clock, the search counter and the script, so either limit can end
  // the routine.
  StopToken stop;
  ProbeClock clock(stop);
  auto plugin = std::make_shared<vision::VisionPlugin>(
      std::make_shared<StillFrame>(std::move(image)), nullptr,
      [](std::string_view line) { std::cerr << line << '\n'; });
  // Never throws: an empty folder is the current one.
  auto absolute = [](const std::string& path) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(path.empty() ? "." : path, ec);
    return ec ? path : p.string();
  };
  plugin->SetPath(absolute(res));
  // Without --dict no dictionary is set here.
  if (!dict.empty()) plugin->SetDict(0, absolute(dict));
  int searches = 0;
  plugin->on_search = [&](const vision::SearchNote& n) {
    std::cout << n.verb << '\t' << n.x1 << ',' << n.y1 << ',' << n.x2 << ',' << n.y2 << '\t'
              << n.what << '\t' << n.color << '\t' << Similarity(n.similarity) << '\t' << n.result
              << '\n';
    // Ends a routine that keeps searching without sleeping, which the limit on virtual time would
    // not notice.
    if (++searches >= kProbeSearches) stop.RequestStop();
  };
  PluginTable table;
  const int window = table.Add(plugin);
  PrintLog log;
  NoOptions options;
  Marks marks;
  Script script(table, window, clock, stop, log, options, marks);
  std::string end = "returned";
  try {
    sim::ArgReader reader(args);
    routine->run(script, reader);
  } catch (const HandBackSignal&) {
    end = "handback";
  } catch (const StopSignal&) {
    end = "stopped (the routine kept waiting)";
  }
  std::cout << "end\t" << end << '\t' << searches << " searches\n";
  // A routine that was cut short still gives 0: the result of a probe is the printed list, and its
  // end line tells how the routine finished.
  return 0;
}

int PicCommand(int argc, char** argv) {
  // Nine counts the program and "pic add": the screenshot is argument 3, the crop 4 to 7 and the
  // name 8.
  if (argc != 9 || std::string(argv[2]) != "add") {
    std::cerr << "usage: qelvo-pilot pic add SCREENSHOT X Y W H NAME.bmp\n";
    return 2;
  }
  int x, y, w, h;
  // The four parses come first in the chain, so the ranges are compared only once every variable
  // holds a number.
  if (!ParseInt(argv[4], x) || !ParseInt(argv[5], y) || !ParseInt(argv[6], w) ||
      !ParseInt(argv[7], h) || w <= 0 || h <= 0 || x < 0 || y < 0) {
    std::cerr << "X Y W H: expected a crop of whole numbers, X and Y from 0, width and height "
                 "above 0\n";
    return 2;
  }
  const std::string name = argv[8];
  if (!name.ends_with(".bmp")) {
    std::cerr << name << ": a template's name ends in .bmp\n";
    return 2;
  }
  vision::Image image;
  std::string error;
  if (!LoadScreenshot(argv[3], image, error)) {
    std::cerr << error << '\n';
    return 2;
  }
  // The sums are made in 64 bits: X 2147483647 with width 1 would overflow an int, but here gives
  // 2147483648 and is refused.
  if (int64_t{x} + w > image.width || int64_t{y} + h > image.height) {
    std::cerr << "X Y W H: " << x << ',' << y << ' ' << w << 'x' << h
              << " reaches outside the picture (" << image.width << 'x' << image.height << ")\n";
    return 2;
  }
  const std::filesystem::path target = PathFromUtf8(name);
  std::error_code ec;
  // symlink_status does not follow links, so a link that points nowhere also counts as existing
  // and is not replaced by the rename below.
  if (std::filesystem::exists(std::filesystem::symlink_status(target, ec))) {
    std::cerr << name << ": exists already (remove it first to cut it again)\n";
    return 1;
  }
  const vision::Frame whole = image.View();
  // A view into the screenshot, not a copy: it starts at column x of row y and keeps the stride of
  // the whole picture, by which the next row is found. The image must stay alive until the bitmap
  // is encoded.
  const vision::Frame crop{whole.Row(y) + x, w, h, whole.stride, 0, 0};
  const std::string bmp = vision::EncodeBmp24(crop);
  std::filesystem::path part = target;
  part += ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(bmp.data(), static_cast<std::streamsize>(bmp.size()));
    // An empty encoding is treated as a failed write, so no empty template is left behind.
    if (bmp.empty() || !out.flush()) {
      out.close();
      std::filesystem::remove(part, ec);
      std::cerr << name << ": cannot be written\n";
      return 1;
    }
  }
  // The final name appears only once the whole picture is on disk.
  std::filesystem::rename(part, target, ec);
  if (ec) {
    std::filesystem::remove(part, ec);
    std::cerr << name << ": cannot be written\n";
    return 1;
  }
  std::cout << name << '\t' << w << 'x' << h << "\t24 bits\n";
  return 0;
}

int DictCommand(int argc, char** argv) {
  if (argc < 4) return DictUsage();
  const std::string verb = argv[2], file = argv[3];
  if (verb == "list" && argc == 4) {
    const FileRead read = ReadWholeFile(PathFromUtf8(file));
    if (!read.ok()) {
      std::cerr << ReadFailure(file, read, kFileSizeLimit) << '\n';
      return 2;
    }
    const vision::DictionaryText d = vision::ParseDictionary(read.bytes);
    // Faults do not stop the listing: the glyphs that could be parsed are still drawn, and the
    // exit code becomes 1.
    for (const std::string& f : d.faults) std::cerr << file << ": " << f << '\n';
    for (const vision::Glyph& g : d.glyphs) {
      std::cout << g.word << '\t' << g.width << 'x' << g.height << '\n';
      for (int y = 0; y < g.height; ++y) {
        std::string row;
        // The bits lie row by row: in a glyph 8 wide, the pixel at x 3, y 2 is number 2 * 8 + 3 =
        // 19.
        for (int x = 0; x < g.width; ++x) row += g.bits[size_t(y * g.width + x)] ? '#' : '.';
        std::cout << "  " << row << '\n';
      }
    }
    std::cout << d.glyphs.size() << " glyphs\n";
    return d.faults.empty() ? 0 : 1;
  }
  // Eleven counts the program and "dict add": the dictionary is argument 3, the screenshot 4, the
  // crop 5 to 8, the colour 9 and the word 10.
  if (verb != "add" || argc != 11) return DictUsage();
  int x, y, w, h;
  if (!ParseInt(argv[5], x) || !ParseInt(argv[6], y) || !ParseInt(argv[7], w) ||
      !ParseInt(argv[8], h) || w <= 0 || h <= 0) {
    std::cerr << "X Y W H: expected a crop of whole numbers, width and height above 0\n";
    return 2;
  }
  vision::Image image;
  std::string error;
  if (!LoadScreenshot(argv[4], image, error)) {
    std::cerr << error << '\n';
    return 2;
  }
  const vision::ColorSpec wanted = vision::ParseColorSpec(argv[9]);
  if (wanted.ranges.empty()) {
    std::cerr << argv[9] << ": not a colour (rrggbb-tttttt, alternatives joined by |)\n";
    return 2;
  }
  const std::string word = argv[10];
  // The listing prints a word on one line with a tab after it, so a tab or line end inside the
  // word would break that form.
  if (word.empty() || word.find_first_of("\t\r\n") != std::string::npos) {
    std::cerr << "WORD: must be one line of text without tabs\n";
    return 2;
  }
  // The dictionary is GBK on disk: a word it cannot hold would come back as another.
  if (GbkToUtf8(Utf8ToGbk(word)) != word) {
    std::cerr << "WORD: \"" << word << "\" has a character that GBK cannot hold\n";
    return 2;
  }
  // The dictionary as it is: a folder, a device or an unreadable file is refused before anything
  // is written, and a last line without its line end gets one first.
  std::string separator;
  const FileRead before = ReadWholeFile(PathFromUtf8(file));
  // A missing dictionary is no failure, since opening it to append creates it.
  if (!before.ok() && before.fault != FileFault::kMissing) {
    std::cerr << ReadFailure(file, before, kFileSizeLimit) << '\n';
    return 1;
  }
  // Without this the new glyph would join an unfinished last line.
  if (!before.bytes.empty() && before.bytes.back() != '\n') separator = "\r\n";
  // Made before the file is opened, so a crop without a match neither changes the dictionary nor
  // creates an empty one.
  const auto g = vision::GlyphFromCrop(image.View(), x, y, w, h, wanted, word);
  if (!g) {
    std::cerr << "no pixel of the crop matches " << argv[9] << " (or the word is over "
              << vision::kMaxGlyphSide << " pixels)\n";
    return 1;
  }
  // Append mode leaves the existing glyphs untouched. The file receives GBK, while the same line
  // is echoed below in UTF-8.
  std::ofstream out(PathFromUtf8(file), std::ios::binary | std::ios::app);
  out << separator << Utf8ToGbk(vision::FormatGlyph(*g)) << "\r\n";
  if (!out.flush()) {
    std::cerr << file << ": cannot be written\n";
    return 1;
  }
  std::cout << vision::FormatGlyph(*g) << '\n';
  return 0;
}

}  // namespace qelvo
