/*
 * Appends each distinct search of the process to a file named by the environment. LogSearch reads
 * the descriptor without the lock, so the file has to be opened before other threads search.
 */
#include "search_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unordered_set>

namespace qelvo::sim {
namespace {

int log_fd = -1;
std::mutex mu;
std::unordered_set<std::string> written;  // a scene repeats its searches many thousand times

}  // namespace

bool OpenSearchLogFromEnvironment() {
  const char* file = std::getenv("QELVO_SEARCH_LOG");
  // An open log is kept on a second call, while a failed open is tried again.
  if (log_fd < 0 && file != nullptr && *file != '\0')
    log_fd = ::open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  return log_fd >= 0;
}

void LogSearch(std::string_view verb, Region r, std::string_view what, std::string_view color,
               float similarity) {
  if (log_fd < 0) return;
  char numbers[96];
  std::snprintf(numbers, sizeof numbers, "\t%d,%d,%d,%d\t", r.x1, r.y1, r.x2, r.y2);
  char sim[16];
  std::snprintf(sim, sizeof sim, "\t%.2f\n", similarity);
  std::string line(verb);
  line += '\t';
  line += what;
  line += numbers;
  line += color;
  line += sim;
  std::lock_guard<std::mutex> lock(mu);
  // Similarity counts to two decimals here: searches at 0.90 and 0.901 give the same line, written
  // once.
  if (!written.insert(line).second) return;
  // O_APPEND: a whole line at the end, whoever else writes.
  [[maybe_unused]] const ssize_t n = ::write(log_fd, line.data(), line.size());
}

void LogSearchesFromEnvironment() {
  if (OpenSearchLogFromEnvironment()) SetSearchHook(LogSearch);
}

}  // namespace qelvo::sim
