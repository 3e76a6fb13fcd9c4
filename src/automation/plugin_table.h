// The process-wide table of plugin objects, one slot per run start. A slot's 1-based index is the
// run's window number. The table only grows: a released object leaves its slot empty.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "ports/ports.h"

namespace qelvo {

class PluginTable {
 public:
  // Appends a slot holding `plugin` and returns the new count, which is its window number.
  int Add(std::shared_ptr<Plugin> plugin);
  // The object in slot `window`; null when it was released. Throws std::out_of_range for an
  // index outside 1..Size(), which is a programming error.
  std::shared_ptr<Plugin> Get(int window) const;
  // Releases the object in slot `window`; the slot stays.
  void Release(int window);
  int Size() const;
  // Releases every object (the program's end).
  void Clear();
  // How many times a slot was emptied (Release, Clear). A holder of an object taken when this was
  // N may keep using it while this is still N: its slot holds the same object.
  uint64_t releases() const { return releases_.load(std::memory_order_acquire); }

 private:
  void Check(int window) const;
  mutable std::mutex mu_;
  std::vector<std::shared_ptr<Plugin>> slots_;
  std::atomic<uint64_t> releases_{0};
};

}  // namespace qelvo
