// Our recognition engine against its floor and against OpenCV, side by side in one run, with the
// ratios printed at the end:
//   FindPic of an absent 40x20 template over a 1100x650 frame, next to one memcpy of the frame
//   and OpenCV's matchTemplate (colour, TM_SQDIFF) where the build has OpenCV;
//   one ClearPopups pass (its 47 pop-up searches and the one for the stronger list) on a game-like
//   frame, median of many passes;
//   the same pass through the engine's frame source with a capture's cost, the frame shared and
//   a frame per search;
//   FindPic of the absent template at similarity 0.9 and 1;
//   the resident and peak memory before and after ten million searches;
//   examples/day.json played with the scene drawn as pixels, next to the symbolic run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "quiet_script.h"
#include "script/guards/popups.h"
#include "sim/scenario.h"
#include "sim_runner.h"
#include "vision/scan.h"
#include "vision/search.h"
#include "vision/vision_plugin.h"

#if QELVO_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace qelvo::vision {
namespace {

constexpr int kW = 1100, kH = 650;

// A game-like screen: soft gradients, noise, panels and bits of bright text.
Image GameFrame(uint32_t seed) {
  // The standard fixes the sequence this generator gives for a seed, so a run can be compared with
  // earlier ones over the same noise.
  std::mt19937 rng(seed);
  Image img(kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const int n = static_cast<int>(rng() % 24);
      // The noise n is shared by the three channels, so it changes brightness more than hue. The
      // sums peak at 40 + 79 + 23 = 142 for red, 142 for green and 112 for blue, so no channel
      // needs clamping to a byte.
      img.At(x, y) = Rgb(40 + x * 80 / kW + n, 60 + y * 60 / kH + n, 50 + (x + y) % 40 + n);
    }
  for (int p = 0; p < 12; ++p) {
    // Leaves room for a panel of 180x100: x0 is at most 899 and y0 at most 529, so the furthest
    // pixel written is (1078, 628). Panels may cover one another. A change of the panel's size
    // must keep within the margins of 200 and 120.
    const int x0 = static_cast<int>(rng() % (kW - 200)), y0 = static_cast<int>(rng() % (kH - 120));
    const uint32_t c = Rgb(static_cast<int>(rng() % 256), static_cast<int>(rng() % 256),
                           static_cast<int>(rng() % 256));
    for (int y = y0; y < y0 + 100; ++y)
      for (int x = x0; x < x0 + 180; ++x) img.At(x, y) = (x + y) % 7 ? c : Rgb(255, 255, 255);
  }
  return img;
}

Image RandomPicture(std::mt19937& rng, int w, int h) {
  Image t(w, h);
  for (uint32_t& p : t.pixels)
    p = Rgb(static_cast<int>(rng() % 256), static_cast<int>(rng() % 256),
            static_cast<int>(rng() % 256));
  return t;
}

// The frame and the template that the memcpy, FindPic and OpenCV benchmarks share, so that their
// ratios compare work on the same pixels.
struct Fixture {
  Image frame = GameFrame(7);
  Image absent;
  Fixture() {
    std::mt19937 rng(99);
    absent = RandomPicture(rng, 40, 20);
    absent.At(0, 0) = Rgb(250, 3, 250);  // a colour the frame does not have
  }
};
// Built at the first call and kept until exit. The benchmarks first call it before their timed
// loops, so drawing the frame is not timed whichever of them a filter picks.
const Fixture& Data() {
  static const Fixture f;
  return f;
}

// The floor for FindPic: one pass over 1100 * 650 pixels of 4 bytes, 2,860,000 bytes in all. The
// two benchmark calls in the loop make the compiler treat the copy as read, as it could otherwise
// drop it.
void BM_MemcpyFrame(benchmark::State& state) {
  const Image& f = Data().frame;
  std::vector<uint32_t> copy(f.pixels.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), f.pixels.data(), f.pixels.size() * 4);
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.pixels.size()) * 4);
}
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);

void BM_FindPicAbsent40x20(benchmark::State& state) {
  const Template t(Data().absent);
  // The list holds pointers only, so t has to outlive it.
  const std::vector<const Template*> list = {&t};
  for (auto _ : state) {
    auto r = FindPic(Data().frame.View(), {0, 0, kW - 1, kH - 1}, list, 0, 1.0f);
    benchmark::DoNotOptimize(r);
  }
  state.SetLabel(ScanKind());
}
BENCHMARK(BM_FindPicAbsent40x20)->Unit(benchmark::kMicrosecond);

#if QELVO_HAVE_OPENCV
void BM_OpenCvMatchTemplate40x20(benchmark::State& state) {
  // One thread, so that OpenCV's time is not shortened by spreading the work over cores.
  cv::setNumThreads(1);
  auto to_mat = [](const Image& img) {
    cv::Mat m(img.height, img.width, CV_8UC3);
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        const uint32_t p = img.At(x, y);
        // OpenCV's usual channel order is blue, green, red. Frame and template go through the same
        // conversion, and both are converted before the timed loop.
        m.at<cv::Vec3b>(y, x) = cv::Vec3b(uint8_t(Blue(p)), uint8_t(Green(p)), uint8_t(Red(p)));
      }
    return m;
  };
  const cv::Mat frame = to_mat(Data().frame), templ = to_mat(Data().absent);
  cv::Mat result;
  for (auto _ : state) {
    cv::matchTemplate(frame, templ, result, cv::TM_SQDIFF);
    double lo;
    // With TM_SQDIFF the best match is the smallest value. Finding it is part of a search, so it
    // is timed along with the matching.
    cv::minMaxLoc(result, &lo);
    benchmark::DoNotOptimize(lo);
  }
}
BENCHMARK(BM_OpenCvMatchTemplate40x20)->Unit(benchmark::kMicrosecond);
#endif

// Hands out a view of the same image at every capture, without a copy. It keeps only a reference,
// so the image must outlive the source and each plugin built on it.
class StillFrame : public FrameSource {
 public:
  explicit StillFrame(const Image& image) : image_(image) {}
  bool Capture(Frame& f) override {
    f = image_.View();
    return true;
  }

 private:
  const Image& image_;
};

// Our engine over a still frame, with a template for every picture and a glyph for every word
// that the pop-up guard asks for (none of them on the frame).
std::shared_ptr<VisionPlugin> PopupEngine(const Image& frame) {
  auto plugin = std::make_shared<VisionPlugin>(std::make_shared<StillFrame>(frame), nullptr);
  std::vector<std::string> pics, words;
  // A first pass, before any picture or word is loaded, records the names the guard asks for. The
  // resources therefore follow the guard's own lists, with no second copy of them here to keep up
  // to date.
  plugin->on_search = [&](const SearchNote& n) {
    if (n.verb == "FindPic")
      for (const std::string& p : SplitList(n.what)) pics.push_back(p);
    if (n.verb == "FindStrFast")
      for (const std::string& w : SplitList(n.what)) words.push_back(w);
  };
  VirtualClock clock(0);
  bench::QuietScript run(plugin, clock);
  ClearPopups(run.s);
  // The callback refers to pics and words, which end with this function, while the plugin lives on
  // in the caller.
  plugin->on_search = nullptr;
  std::mt19937 rng(5);
  for (const std::string& p : pics) plugin->resources().PutPic(p, RandomPicture(rng, 30, 16));
  std::vector<Glyph> dict;
  for (const std::string& w : words) {
    // A glyph of 12x12 needs 144 bits, one a pixel; about a third of them are set.
    Glyph g{w, 12, 12, {}};
    for (int i = 0; i < 144; ++i) g.bits.push_back(rng() % 3 == 0);
    dict.push_back(g);
  }
  plugin->resources().PutDictionary(dict);
  return plugin;
}

void BM_ClearPopupsPassOnFrame(benchmark::State& state) {
  // Declared before the plugin, so it is destroyed after it; the plugin's frame source refers to
  // it.
  const Image frame = GameFrame(11);
  auto plugin = PopupEngine(frame);
  int searches = 0;
  // Set after PopupEngine has returned, so the pass that gathers the names is not counted.
  plugin->on_search = [&](const SearchNote&) { ++searches; };
  VirtualClock clock(0);
  bench::QuietScript run(plugin, clock);
  // Processor time of this thread: the machine may be busy with other work.
  auto cpu_us = [] {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
  };
  std::vector<double> us;
  for (auto _ : state) {
    const double t0 = cpu_us();
    ClearPopups(run.s);
    us.push_back(cpu_us() - t0);
  }
  // Sorting lets the middle value be taken, which a few disturbed passes hardly move. For 300
  // passes that is index 150, the upper of the two middle ones. The fixed iteration count also
  // ensures that the vector is not empty.
  std::sort(us.begin(), us.end());
  state.counters["median_us"] = us[us.size() / 2];
  state.counters["searches_per_pass"] = double(searches) / double(us.size());
}
BENCHMARK(BM_ClearPopupsPassOnFrame)->Unit(benchmark::kMicrosecond)->Iterations(300);

// A frame source that costs what a window capture costs in memory: every capture fills a buffer
// of the frame's size, copies the window into it and sets every alpha byte, as the DIB capture
// does (the system's own drawing aside).
class CopyingFrame : public FrameSource {
 public:
  explicit CopyingFrame(const Image& image) : image_(image), copy_(image.pixels.size()) {}
  bool Capture(Frame& f) override {
    std::fill(copy_.begin(), copy_.end(), 0x5A0B1C2Du);
    std::memcpy(copy_.data(), image_.pixels.data(), copy_.size() * 4);
    for (uint32_t& p : copy_) p |= 0xFF000000u;
    f = {copy_.data(), image_.width, image_.height, image_.width, 0, 0};
    ++captures;
    return true;
  }
  // A part alone, as BitBlt of the window DC or the screen copies it.
  bool CaptureRegion(int x1, int y1, int x2, int y2, Frame& f) override {
    x2 = std::min(x2, image_.width - 1);
    y2 = std::min(y2, image_.height - 1);
    if (x1 > x2 || y1 > y2) return false;
    const int w = x2 - x1 + 1;
    for (int y = y1; y <= y2; ++y) {
      uint32_t* row = copy_.data() + static_cast<size_t>(y - y1) * image_.width;
      std::memcpy(row, image_.pixels.data() + static_cast<size_t>(y) * image_.width + x1,
                  static_cast<size_t>(w) * 4);
      for (int i = 0; i < w; ++i) row[i] |= 0xFF000000u;
    }
    f = {copy_.data(), w, y2 - y1 + 1, image_.width, x1, y1};
    ++captures;
    return true;
  }
  int captures = 0;

 private:
  const Image& image_;
  std::vector<uint32_t> copy_;
};

// The same pass through the engine's own frame source: `limit_ms` 0 takes a frame for every
// search (as before frames were shared), the default shares one.
void PopupsPassCapturing(benchmark::State& state, int limit_ms) {
  const Image frame = GameFrame(11);
  auto still = PopupEngine(frame);
  auto source = std::make_shared<CopyingFrame>(frame);
  auto plugin = std::make_shared<VisionPlugin>(source, nullptr);
  plugin->set_frame_limit(std::chrono::milliseconds(limit_ms));
  // The same templates and words as the still engine's.
  {
    std::vector<std::string> pics, words;
    plugin->on_search = [&](const SearchNote& n) {
      if (n.verb == "FindPic")
        for (const std::string& p : SplitList(n.what)) pics.push_back(p);
    };
    VirtualClock clock(0);
    bench::QuietScript run(plugin, clock);
    ClearPopups(run.s);
    plugin->on_search = nullptr;
    std::mt19937 rng(5);
    for (const std::string& p : pics) plugin->resources().PutPic(p, RandomPicture(rng, 30, 16));
    plugin->resources().PutDictionary(still->resources().Dictionary());
  }
  VirtualClock clock(0);
  bench::QuietScript run(plugin, clock);
  std::vector<double> us;
  source->captures = 0;
  for (auto _ : state) {
    plugin->WaitBegins();  // each pass starts after a wait, as in a run
    const auto t0 = std::chrono::steady_clock::now();
    ClearPopups(run.s);
    us.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(us.begin(), us.end());
  state.counters["median_us"] = us[us.size() / 2];
  state.counters["captures_per_pass"] = double(source->captures) / double(us.size());
}

void BM_ClearPopupsPassSharedFrame(benchmark::State& state) {
  PopupsPassCapturing(state, 100);
}
BENCHMARK(BM_ClearPopupsPassSharedFrame)->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_ClearPopupsPassFramePerSearch(benchmark::State& state) {
  PopupsPassCapturing(state, 0);
}
BENCHMARK(BM_ClearPopupsPassFramePerSearch)->Unit(benchmark::kMicrosecond)->Iterations(100);

// FindPic of an absent 40x20 template over the whole frame at similarity 1 and below.
void FindPicAt(benchmark::State& state, float similarity) {
  const Template t(Data().absent);
  const std::vector<const Template*> list = {&t};
  for (auto _ : state) {
    auto r = FindPic(Data().frame.View(), {0, 0, kW - 1, kH - 1}, list, 0x101010, similarity);
    benchmark::DoNotOptimize(r);
  }
}
void BM_FindPicSimilarity1(benchmark::State& state) {
  FindPicAt(state, 1.0f);
}
BENCHMARK(BM_FindPicSimilarity1)->Unit(benchmark::kMicrosecond);
void BM_FindPicSimilarity09(benchmark::State& state) {
  FindPicAt(state, 0.9f);
}
BENCHMARK(BM_FindPicSimilarity09)->Unit(benchmark::kMicrosecond);

// A figure of /proc/self/status in kB ("VmRSS" resident now, "VmHWM" the peak so far); 0 where
// there is none.
long StatusKb(const std::string& key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key + ":", 0) == 0) return std::atol(line.c_str() + key.size() + 1);
  return 0;
}

// Compares the process's memory after a warm-up with that after ten million more searches; growth
// between the two means that searches keep memory. The four kinds take turns, 2.5 million calls
// each. The areas reach at most column 1019 and row 410, inside the frame. As 1000 is a multiple
// of 4, each kind meets its own 250 starting columns, FindPic 0, 4, 8 and so on to 996.
void BM_TenMillionSearches(benchmark::State& state) {
  const Image frame = GameFrame(13);
  auto plugin = std::make_shared<VisionPlugin>(std::make_shared<StillFrame>(frame), nullptr);
  std::mt19937 rng(3);
  plugin->resources().PutPic("a.bmp", RandomPicture(rng, 8, 8));
  plugin->resources().PutDictionary({Glyph{"字", 2, 2, {1, 0, 0, 1}}});
  long before = 0, after = 0, peak_before = 0, peak_after = 0;
  for (auto _ : state) {
    int x, y;
    for (int i = 0; i < 1'000'000; ++i) {  // warm-up: every buffer at its size
      plugin->FindPic(i % 1000, 100, i % 1000 + 20, 120, "a.bmp", "101010", 1.0f, 0, x, y);
    }
    // Taken after the warm-up, so that memory claimed once at the start does not count as growth.
    before = StatusKb("VmRSS");
    peak_before = StatusKb("VmHWM");
    for (int i = 0; i < 10'000'000; ++i) {
      switch (i % 4) {
        case 0:
          plugin->FindPic(i % 1000, 100, i % 1000 + 20, 120, "a.bmp", "101010", 1.0f, 0, x, y);
          break;
        case 1:
          plugin->FindColor(i % 1000, 200, i % 1000 + 20, 220, "fa03fa-000000", 1.0f, 0, x, y);
          break;
        case 2:
          plugin->FindStrFast(i % 1000, 300, i % 1000 + 20, 310, "字", "fa03fa-000000", 0.9f, x, y);
          break;
        default:
          benchmark::DoNotOptimize(plugin->Ocr(i % 1000, 400, i % 1000 + 20, 410, "fa03fa", 1.0f));
      }
    }
    after = StatusKb("VmRSS");
    peak_after = StatusKb("VmHWM");
  }
  state.counters["rss_before_kb"] = double(before);
  state.counters["rss_after_kb"] = double(after);
  state.counters["peak_before_kb"] = double(peak_before);
  state.counters["peak_after_kb"] = double(peak_after);
}
// One iteration, as the body holds its own loops and a second would overwrite the four figures.
BENCHMARK(BM_TenMillionSearches)->Unit(benchmark::kMillisecond)->Iterations(1);

// Plays the example day once and returns the milliseconds of the run alone, as t0 is taken after
// parsing. The two benchmarks below drop that value, so the times they report also include reading
// and parsing the file. The trace goes to a string, which keeps terminal and disk out of the
// measurement.
double PlayDay(bool pixels) {
  std::ifstream in(std::string(QELVO_SOURCE_DIR) + "/examples/day.json", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const sim::Scenario sc = sim::ParseScenario(text.str());
  sim::RunSettings settings;
  settings.trace = true;
  settings.pixels = pixels;
  std::ostringstream out;
  const auto t0 = std::chrono::steady_clock::now();
  sim::RunScenario(sc, settings, out);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_DaySymbolic(benchmark::State& state) {
  for (auto _ : state) PlayDay(false);
}
BENCHMARK(BM_DaySymbolic)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_DayPixels(benchmark::State& state) {
  for (auto _ : state) PlayDay(true);
}
BENCHMARK(BM_DayPixels)->Unit(benchmark::kMillisecond)->Iterations(2);

// Keeps each run's time for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Stores the figures, then passes the runs on so that the usual table still appears. Times are
  // in each benchmark's own unit, so two benchmarks can only be divided when they share one:
  // microseconds for memcpy, FindPic and OpenCV, milliseconds for the two days. A later run under
  // the same name replaces the earlier one.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      times[r.benchmark_name()] = r.GetAdjustedRealTime();
      cpu_times[r.benchmark_name()] = r.GetAdjustedCPUTime();
      for (const auto& [k, v] : r.counters) counters[r.benchmark_name() + ":" + k] = v.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times, cpu_times, counters;
};

// The first entry, in name order, whose name starts with the prefix, such as
// "BM_DaySymbolic/iterations:2" for "BM_DaySymbolic". A result of 0 means that the benchmark did
// not run, and main then leaves its ratio out.
double Find(const std::map<std::string, double>& m, const std::string& prefix) {
  for (const auto& [k, v] : m)
    if (k.rfind(prefix, 0) == 0) return v;
  return 0;
}

// A counter of a run whose name starts with `prefix` (names carry "/iterations:N" and the like).
double Counter(const std::map<std::string, double>& m, const std::string& prefix,
               const std::string& counter) {
  // Keys are built by ReportRuns, for example
  // "BM_ClearPopupsPassOnFrame/iterations:300:median_us". The size test in the loop comes first
  // because the subtraction after it would wrap round for a key shorter than the ending.
  const std::string end = ":" + counter;
  for (const auto& [k, v] : m)
    if (k.rfind(prefix, 0) == 0 && k.size() > end.size() &&
        k.compare(k.size() - end.size(), end.size(), end) == 0)
      return v;
  return 0;
}

}  // namespace
}  // namespace qelvo::vision

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  qelvo::vision::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  using qelvo::vision::Counter;
  using qelvo::vision::Find;
  const auto& t = reporter.times;
  const double memcpy_us = Find(t, "BM_MemcpyFrame"), pic_us = Find(t, "BM_FindPicAbsent40x20"),
               cv_us = Find(t, "BM_OpenCvMatchTemplate40x20"), sym = Find(t, "BM_DaySymbolic"),
               pix = Find(t, "BM_DayPixels");
  std::printf("\nratios\n");
  if (memcpy_us > 0 && pic_us > 0)
    std::printf("  FindPic absent 40x20 / memcpy of the frame: %.2f (target at most 4)\n",
                pic_us / memcpy_us);
  if (cv_us > 0 && pic_us > 0)
    std::printf("  OpenCV matchTemplate / FindPic: %.1f (target at least 50)\n", cv_us / pic_us);
  const double median = Counter(reporter.counters, "BM_ClearPopupsPassOnFrame", "median_us");
  if (median > 0)
    std::printf(
        "  ClearPopups pass on a frame: median %.1f us of processor time (target under 1000)\n",
        median);
  const double shared = Counter(reporter.counters, "BM_ClearPopupsPassSharedFrame", "median_us"),
               per_search =
                   Counter(reporter.counters, "BM_ClearPopupsPassFramePerSearch", "median_us");
  if (shared > 0 && median > 0)
    std::printf(
        "  ClearPopups pass through the frame source, frame shared: median %.1f us, %.1f captures "
        "a "
        "pass; / on a frame in memory: %.2f (target at most 3)\n",
        shared, Counter(reporter.counters, "BM_ClearPopupsPassSharedFrame", "captures_per_pass"),
        shared / median);
  if (shared > 0 && per_search > 0)
    std::printf(
        "  a frame per search / frame shared: %.1f (median %.1f us, %.1f captures a pass)\n",
        per_search / shared, per_search,
        Counter(reporter.counters, "BM_ClearPopupsPassFramePerSearch", "captures_per_pass"));
  const double q1 = Find(t, "BM_FindPicSimilarity1"), q09 = Find(t, "BM_FindPicSimilarity09");
  if (q1 > 0 && q09 > 0)
    std::printf(
        "  FindPic absent 40x20 at similarity 0.9 / at 1: %.1f (%.0f us against %.0f us; target at "
        "most 10)\n",
        q09 / q1, q09, q1);
  const auto& c = reporter.counters;
  const double before = Counter(c, "BM_TenMillionSearches", "rss_before_kb");
  if (before > 0)
    std::printf(
        "  memory over 10 million searches: resident %.0f kB -> %.0f kB, peak %.0f kB -> %.0f kB\n",
        before, Counter(c, "BM_TenMillionSearches", "rss_after_kb"),
        Counter(c, "BM_TenMillionSearches", "peak_before_kb"),
        Counter(c, "BM_TenMillionSearches", "peak_after_kb"));
  const double sym_cpu = Find(reporter.cpu_times, "BM_DaySymbolic"),
               pix_cpu = Find(reporter.cpu_times, "BM_DayPixels");
  if (sym > 0 && pix > 0 && sym_cpu > 0)
    std::printf(
        "  day.json with pixels / symbolic: %.2f in processor time, %.2f in real time (target at "
        "most 3)\n",
        pix_cpu / sym_cpu, pix / sym);
  benchmark::Shutdown();
  return 0;
}
