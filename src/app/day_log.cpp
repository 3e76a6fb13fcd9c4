#include "app/day_log.h"

#include <system_error>
#include <utility>

#include "app/log_folder.h"

namespace qelvo {
namespace {

namespace fs = std::filesystem;

// How often the held lines are written out.
constexpr auto kFlushEvery = std::chrono::milliseconds(500);
// How long lines wait for the instance's name before they go to the folder of no name.
constexpr auto kWaitForName = std::chrono::milliseconds(500);
constexpr int64_t kMsPerDay = 86400000;

int64_t DayNumber(const LocalTime& t) {
  return FromLocalTime(t.year, t.month, t.day, 0, 0, 0) / kMsPerDay;
}

}  // namespace

DayLog::DayLog(fs::path run_dir) : run_dir_(std::move(run_dir)) {
  flusher_ = std::thread([this] { FlushLoop(); });
}

DayLog::~DayLog() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    closing_ = true;
  }
  wake_.notify_all();
  flusher_.join();
  WriteOut(true);
  std::lock_guard<std::mutex> lock(write_mu_);
  out_.Close();
  if (tidy_.joinable()) tidy_.join();
}

void DayLog::SetInstance(std::string_view name) {
  std::lock_guard<std::mutex> lock(mu_);
  instance_ = std::string(name);
  // The lines that waited for the name go to its folder.
  for (Piece& piece : pending_)
    if (!piece.instance) piece.instance = instance_;
}

void DayLog::Add(const LocalTime& at, std::string_view text) {
  std::lock_guard<std::mutex> lock(mu_);
  // A line stamped before the newest day (a thread that took its time stamp just before
  // midnight) stays in the newest day's file: a day once left is never written again.
  const int64_t day = DayNumber(at);
  if (day > newest_day_) {
    newest_day_ = day;
    newest_ = at;
  }
  if (!pending_.empty() && pending_.back().instance == instance_ &&
      pending_.back().day_number == newest_day_) {
    pending_.back().text += text;
    return;
  }
  pending_.push_back({instance_, newest_, newest_day_, std::string(text), Steady::now()});
}

void DayLog::Flush() {
  WriteOut(true);
}

fs::path DayLog::folder() const {
  std::lock_guard<std::mutex> lock(mu_);
  return InstanceLogDir(run_dir_, instance_.value_or(std::string()));
}

void DayLog::FlushLoop() {
  std::unique_lock<std::mutex> lock(mu_);
  while (!closing_) {
    wake_.wait_for(lock, kFlushEvery, [this] { return closing_; });
    if (closing_) break;
    lock.unlock();
    WriteOut(false);
    lock.lock();
  }
}

void DayLog::WriteOut(bool all) {
  std::lock_guard<std::mutex> write_lock(write_mu_);
  std::deque<Piece> taken;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Lines without a name are all at the front; they wait a little for the name.
    if (!all && !pending_.empty() && !pending_.front().instance &&
        Steady::now() - pending_.front().since < kWaitForName)
      return;
    taken.swap(pending_);
  }
  for (const Piece& piece : taken) Write(piece);
}

void DayLog::Write(const Piece& piece) {
  const fs::path folder = InstanceLogDir(run_dir_, piece.instance.value_or(std::string()));
  const fs::path path = folder / DayLogName(piece.day);
  if (!out_.is_open() || path != out_path_) {
    out_.Close();
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Each piece goes to the system in one write, after the lines already there.
    out_ = OwnFile(path, OwnFile::Mode::kAppend);
    out_path_ = path;
    // The start of a day or of an instance's folder: old days go, closed days are compressed.
    if (folder != tidied_folder_ || piece.day_number != tidied_day_) {
      tidied_folder_ = folder;
      tidied_day_ = piece.day_number;
      StartTidy(folder, piece.day);
    }
  }
  // A file that failed is opened again for the next piece.
  if (!out_.Write(piece.text)) out_.Close();
}

void DayLog::StartTidy(const fs::path& folder, const LocalTime& today) {
  if (tidy_.joinable()) tidy_.join();
  tidy_ = std::thread([folder, today, run_dir = run_dir_] {
    TidyLogFolder(folder, today, LogKeepDays(run_dir), EvidenceKeepDays(run_dir));
  });
}

}  // namespace qelvo
