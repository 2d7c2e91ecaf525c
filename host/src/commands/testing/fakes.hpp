#pragma once

// Test-only stand-ins for the platform and a recorder for log lines. Not part of
// the host: only *_test.cpp files include this header, so no build of the program
// can bypass the real folder dialog.

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/log.hpp"
#include "ipc/command.hpp"
#include "platform/folder_picker.hpp"
#include "platform/known_folders.hpp"

namespace quorvel::testing {

// FakeFolderPicker answers the folder dialog with `next` (nothing means the user
// cancelled) and records the titles it was asked to show. The file dialogs answer
// `next_pick` when set, else what they propose (the user accepted the proposal),
// or nothing when `cancel_picks` is set; each is recorded in `picks` as
// "<title>: <suggested>".
class FakeFolderPicker final : public platform::FolderPicker {
 public:
  std::optional<std::filesystem::path> pick_folder(const std::string& title) override {
    std::lock_guard lock(m_mutex);
    titles.push_back(title);
    return next;
  }
  std::optional<std::filesystem::path> pick(Dialog, const std::string& title,
                                            const std::filesystem::path& suggested) override {
    std::lock_guard lock(m_mutex);
    picks.push_back(title + ": " + suggested.string());
    if (cancel_picks) return std::nullopt;
    return next_pick ? next_pick : std::optional<std::filesystem::path>(suggested);
  }
  std::optional<std::filesystem::path> next;
  std::vector<std::string> titles;
  std::optional<std::filesystem::path> next_pick;
  bool cancel_picks = false;
  std::vector<std::string> picks;

 private:
  std::mutex m_mutex;
};

// FakeKnownFolders answers fixed folders.
class FakeKnownFolders final : public platform::KnownFolders {
 public:
  std::optional<std::filesystem::path> documents() const override { return documents_folder; }
  std::optional<std::filesystem::path> roaming_config() const override { return config_folder; }
  std::optional<std::filesystem::path> documents_folder;
  std::optional<std::filesystem::path> config_folder;
};

class NullEvents final : public ipc::EventSink {
 public:
  void emit(const std::string&, const ipc::Json&) override {}
};

// LogRecorder installs a log sink for its lifetime and keeps every record as
// "<level> <target> <message>".
class LogRecorder {
 public:
  LogRecorder() {
    log::set_sink([this](log::Level level, std::string_view target, std::string_view message) {
      const char* name = level == log::Level::error ? "error" : level == log::Level::warn ? "warn" : "info";
      std::lock_guard lock(m_mutex);
      m_lines.push_back(std::string(name) + " " + std::string(target) + " " + std::string(message));
    });
  }
  ~LogRecorder() { log::set_sink({}); }
  LogRecorder(const LogRecorder&) = delete;
  LogRecorder& operator=(const LogRecorder&) = delete;

  std::vector<std::string> take() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_lines, {});
  }

 private:
  std::mutex m_mutex;
  std::vector<std::string> m_lines;
};

}  // namespace quorvel::testing
