#pragma once

#include <functional>
#include <memory>

#include "core/result.hpp"

namespace quorvel::platform {

// App owns the native main loop of the process.
//
// Create it once, on the main thread, before any Webview. `with_windows` false
// gives a loop without a display connection (the loopback server mode).
class App {
 public:
  struct impl;

  // create answers the app, or an error when the windowing system cannot start
  // (no display).
  static Result<std::unique_ptr<App>> create(bool with_windows);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // run runs the main loop until quit(). Main thread.
  void run();
  // quit ends run(). Any thread.
  void quit();
  // post runs `task` on the main thread, in posting order. Any thread. Tasks posted
  // after the loop ended never run.
  void post(std::function<void()> task);

  impl& native() { return *m_impl; }

 private:
  explicit App(std::unique_ptr<impl> state);
  std::unique_ptr<impl> m_impl;
};

}  // namespace quorvel::platform
