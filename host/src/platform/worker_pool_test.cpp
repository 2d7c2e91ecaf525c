/*
 * Checks that WorkerPool runs every task on its own threads, drains its queue before destruction,
 * and sizes itself to at least two threads.
 */
#include "platform/worker_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <set>

namespace quorvel::platform {
namespace {

TEST(WorkerPoolTest, RunsEveryTaskOffTheCallingThreadBeforeItIsDestroyed) {
  std::atomic<int> done{0};
  std::mutex mutex;
  std::set<std::thread::id> threads;
  {
    // The pool lives in this block, so its destructor has drained all 100 tasks before done is
    // checked.
    WorkerPool pool(3);
    EXPECT_EQ(pool.size(), 3u);
    for (int i = 0; i < 100; ++i) {
      pool.submit([&] {
        {
          std::lock_guard lock(mutex);
          threads.insert(std::this_thread::get_id());
        }
        done.fetch_add(1);
      });
    }
  }
  EXPECT_EQ(done.load(), 100);
  EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

TEST(WorkerPoolTest, DefaultSizeIsAtLeastTwo) {
  WorkerPool pool;
  EXPECT_GE(pool.size(), 2u);
}

}  // namespace
}  // namespace quorvel::platform
