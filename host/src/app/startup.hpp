#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/open_file.hpp"
#include "core/app_state.hpp"
#include "ipc/command.hpp"

namespace quorvel::app {

inline constexpr std::string_view kVersion = "1.0.6";
inline constexpr std::string_view kProductName = "Quorvel";
inline constexpr std::string_view kIdentifier = "com.quorvel.desktop";
inline constexpr std::string_view kWindowTitle = "Quorvel - AI-Powered Markdown & Mindmaps";

// run_setup_hook is the start-up work done once the window exists (its page may
// already be loading): the start-up log lines, the argument scan and, when a file
// qualifies and reads as UTF-8, the "open-file" hand-over to `events` after `delay`
// on its own thread. Main thread. The answer owns the hand-over thread (null when
// nothing is handed over); destroying it before the delay cancels the emission.
std::unique_ptr<DelayedEmission> run_setup_hook(const std::vector<std::string>& args, ipc::EventSink& events,
                                                std::chrono::milliseconds delay = kOpenFileDelay);

// on_window_close_requested stops every file watcher and logs how many there were.
// Main thread. It never holds the close back.
void on_window_close_requested(AppState& state);

}  // namespace quorvel::app
