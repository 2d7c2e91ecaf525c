#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvel::platform {

// WorkerPool runs tasks on a fixed set of threads, in submission order per thread.
// Host commands run here so that blocking file work never stalls the window.
//
//   WorkerPool pool(4);
//   pool.submit([] { do_blocking_work(); });
//
// submit is thread-safe. The destructor lets queued tasks finish, then joins.
class WorkerPool {
 public:
  // `threads` of 0 picks the number of processors (at least 2).
  explicit WorkerPool(std::size_t threads = 0);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void submit(std::function<void()> task);
  std::size_t size() const { return m_threads.size(); }

 private:
  void run();

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<std::function<void()>> m_queue;  // guarded by m_mutex
  bool m_stopping = false;                    // guarded by m_mutex
  std::vector<std::thread> m_threads;
};

}  // namespace quorvel::platform
