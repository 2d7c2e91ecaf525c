/*
 * Implements WorkerPool with one mutex-guarded queue that all threads share. submit pushes a task
 * and wakes one thread. The destructor raises m_stopping and wakes all threads.
 */
#include "platform/worker_pool.hpp"

#include <algorithm>

namespace quorvel::platform {

WorkerPool::WorkerPool(std::size_t threads) {
  // hardware_concurrency may answer 0, hence the floor of 2.
  if (threads == 0) threads = std::max<std::size_t>(2, std::thread::hardware_concurrency());
  m_threads.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) m_threads.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_all();
  for (auto& thread : m_threads) thread.join();
}

void WorkerPool::submit(std::function<void()> task) {
  {
    std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(task));
  }
  m_wake.notify_one();
}

void WorkerPool::run() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(m_mutex);
      m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
      if (m_queue.empty()) return;  // stopping and drained
      task = std::move(m_queue.front());
      m_queue.pop_front();
    }
    // The task runs outside the lock, so other threads can take tasks and submit can push
    // meanwhile.
    task();
  }
}

}  // namespace quorvel::platform
