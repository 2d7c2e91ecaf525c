/*
 * Keeps one process-wide log sink behind a mutex and forwards each record to it.
 * install_from_environment builds a spdlog stderr logger and installs a sink that filters records
 * by the level named in QUORVEL_LOG.
 */
#include "core/log.hpp"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

namespace quorvel::log {
namespace {

std::mutex g_mutex;
Sink g_sink;  // guarded by g_mutex

}  // namespace

void write(Level level, std::string_view target, std::string_view message) {
  Sink sink;
  {
    std::lock_guard lock(g_mutex);
    if (!g_sink) return;
    // The sink is copied under the lock and called outside it, so a sink that logs or calls
    // set_sink does not deadlock.
    sink = g_sink;
  }
  sink(level, target, message);
}

void set_sink(Sink sink) {
  std::lock_guard lock(g_mutex);
  g_sink = std::move(sink);
}

void install_from_environment() {
  const char* value = std::getenv("QUORVEL_LOG");
  if (value == nullptr || *value == '\0') return;
  const std::string wanted = value;
  int threshold = 2;  // info
  if (wanted == "error") threshold = 0;
  if (wanted == "warn") threshold = 1;
  auto logger = spdlog::stderr_color_mt("quorvel");
  logger->set_pattern("%Y-%m-%dT%H:%M:%S.%e %^%l%$ %v");
  set_sink([logger, threshold](Level level, std::string_view target, std::string_view message) {
    const int rank = static_cast<int>(level);
    // Relies on the enum order error=0, warn=1, info=2: with threshold 1, an info record (rank 2)
    // is dropped.
    if (rank > threshold) return;
    const auto spd = level == Level::error  ? spdlog::level::err
                     : level == Level::warn ? spdlog::level::warn
                                            : spdlog::level::info;
    logger->log(spd, "[{}] {}", target, message);
  });
}

}  // namespace quorvel::log
