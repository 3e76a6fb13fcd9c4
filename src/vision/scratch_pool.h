// Working memory the searches keep between calls. A search takes a set from the pool and gives
// it back when it is done, so a set grows once and is used again, and there are never more sets
// than searches running at one time.
//
// Not thread_local: in the Windows builds the runtime can free a thread's thread_local storage
// before that storage's destructor has run, when the thread ends; the destructor then frees
// whatever the freed memory holds by then, and the heap breaks (a run's worker ending).
#pragma once

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace qelvo::vision {

template <typename T>
class ScratchPool {
 public:
  // One set, the pool's again when this ends.
  class Lease {
   public:
    explicit Lease(std::unique_ptr<T> set) : set_(std::move(set)) {}
    ~Lease() {
      if (set_) Give(std::move(set_));
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    T& operator*() { return *set_; }
    T* operator->() { return set_.get(); }

   private:
    std::unique_ptr<T> set_;
  };

  static Lease Take() {
    Pool& p = Shared();
    {
      std::lock_guard<std::mutex> lock(p.mutex);
      if (!p.free.empty()) {
        std::unique_ptr<T> set = std::move(p.free.back());
        p.free.pop_back();
        return Lease(std::move(set));
      }
    }
    return Lease(std::make_unique<T>());
  }

 private:
  struct Pool {
    std::mutex mutex;
    std::vector<std::unique_ptr<T>> free;
  };
  // Made once and kept for the life of the process: a search on a thread that outlives the end
  // of main still finds it.
  static Pool& Shared() {
    static Pool* pool = new Pool;
    return *pool;
  }
  static void Give(std::unique_ptr<T> set) {
    Pool& p = Shared();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.free.push_back(std::move(set));
  }
};

}  // namespace qelvo::vision
