#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "core/log.hpp"

namespace quorvel::log {

// LogCapture installs a sink that records every log line while it lives. Tests only.
class LogCapture {
 public:
  struct Record {
    Level level;
    std::string target;
    std::string message;
  };

  LogCapture() {
    set_sink([this](Level level, std::string_view target, std::string_view message) {
      std::lock_guard lock(m_mutex);
      m_records.push_back({level, std::string(target), std::string(message)});
    });
  }
  ~LogCapture() { set_sink({}); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<Record> records() const {
    std::lock_guard lock(m_mutex);
    return m_records;
  }
  // messages answers the texts of the records, in order.
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& r : records()) out.push_back(r.message);
    return out;
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<Record> m_records;
};

}  // namespace quorvel::log
