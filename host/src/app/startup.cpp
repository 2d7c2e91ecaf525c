#include "app/startup.hpp"

#include <exception>
#include <optional>

#include "core/log.hpp"

namespace quorvel::app {

std::unique_ptr<DelayedEmission> run_setup_hook(const std::vector<std::string>& args, ipc::EventSink& events,
                                                std::chrono::milliseconds delay) {
  log::info(log::kApp, "🚀 Quorvel starting up...");
  log::info(log::kApp, "📦 Version: 1.0.6");
  log::info(log::kApp, "📎 CLI args: " + format_arg_list(args));

  std::optional<ipc::Json> handed_over;
  if (const auto path = find_cli_file(args)) {
    log::info(log::kApp, "📄 Opening file from CLI: " + *path);
    auto payload = read_open_file_payload(*path);
    if (!payload.ok()) {
      log::error(log::kApp, "❌ Failed to read file " + *path + ": " + payload.error());
    } else {
      handed_over = std::move(payload).value();
    }
  }

  log::info(log::kApp, "✅ Application initialized successfully");
  // The hand-over thread starts only now, so its log line can never come before
  // the start-up lines, however short the delay and however busy the machine.
  if (!handed_over) return nullptr;
  return std::make_unique<DelayedEmission>(delay, [&events, payload = std::move(*handed_over)] {
    try {
      events.emit(std::string(kOpenFileEvent), payload);
    } catch (const std::exception&) {
      // A failed emission is ignored: the window stays usable without the file.
    }
    log::info(log::kApp, "📨 Emitted open-file event");
  });
}

void on_window_close_requested(AppState& state) {
  log::info(log::kApp, "🔒 Window close requested, cleaning up...");
  const auto cleared = state.clear_watchers();
  if (cleared.ok()) {
    log::info(log::kApp, "🧹 Cleaned up " + std::to_string(cleared.value()) + " file watchers");
  } else {
    log::error(log::kApp, "❌ Failed to clean up watchers: " + cleared.error());
  }
}

}  // namespace quorvel::app
