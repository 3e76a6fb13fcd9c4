/*
 * Keeps the plugin objects in a vector under one mutex and counts the times slots are emptied, so
 * that a holder can tell without the lock whether to ask again. Slots are never erased, which
 * keeps every window number valid.
 */
#include "automation/plugin_table.h"

#include <stdexcept>
#include <string>

namespace qelvo {

int PluginTable::Add(std::shared_ptr<Plugin> plugin) {
  std::lock_guard<std::mutex> lock(mu_);
  slots_.push_back(std::move(plugin));
  return static_cast<int>(slots_.size());
}

// The caller holds mu_; locking here as well would deadlock, as std::mutex is not recursive.
void PluginTable::Check(int window) const {
  if (window < 1 || window > static_cast<int>(slots_.size()))
    throw std::out_of_range("window number " + std::to_string(window) +
                            " is not in the plugin table (1.." + std::to_string(slots_.size()) +
                            ")");
}

std::shared_ptr<Plugin> PluginTable::Get(int window) const {
  std::lock_guard<std::mutex> lock(mu_);
  Check(window);
  return slots_[static_cast<size_t>(window - 1)];
}

void PluginTable::Release(int window) {
  std::shared_ptr<Plugin> old;
  {
    std::lock_guard<std::mutex> lock(mu_);
    Check(window);
    old.swap(slots_[static_cast<size_t>(window - 1)]);
    releases_.fetch_add(1, std::memory_order_acq_rel);
  }
  // `old` is released here, outside the lock.
}

int PluginTable::Size() const {
  std::lock_guard<std::mutex> lock(mu_);
  return static_cast<int>(slots_.size());
}

void PluginTable::Clear() {
  std::vector<std::shared_ptr<Plugin>> old;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Moving out leaves each slot null but in place, so Size() and the numbering do not change.
    for (auto& p : slots_) old.push_back(std::move(p));
    releases_.fetch_add(1, std::memory_order_acq_rel);
  }
}

}  // namespace qelvo
