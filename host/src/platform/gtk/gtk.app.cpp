#include <glib.h>
#include <gtk/gtk.h>

#include "platform/app.hpp"
#include "platform/gtk/gtk.app.hpp"

namespace quorvel::platform {
namespace {

gboolean run_task(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void delete_task(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

App::App(std::unique_ptr<impl> state) : m_impl(std::move(state)) {}

App::~App() {
  if (m_impl->loop != nullptr) g_main_loop_unref(m_impl->loop);
}

Result<std::unique_ptr<App>> App::create(bool with_windows) {
  using R = Result<std::unique_ptr<App>>;
  if (with_windows && !gtk_init_check(nullptr, nullptr)) {
    return R::failure("cannot open a window: no display is available (DISPLAY or WAYLAND_DISPLAY)");
  }
  auto state = std::make_unique<impl>();
  state->with_windows = with_windows;
  state->loop = g_main_loop_new(nullptr, FALSE);
  return std::unique_ptr<App>(new App(std::move(state)));
}

void App::run() { g_main_loop_run(m_impl->loop); }

void App::quit() { g_main_loop_quit(m_impl->loop); }

void App::post(std::function<void()> task) {
  // g_idle_add_full always queues, even on the main thread, so a posted task never
  // runs inside the caller's own stack.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_task, new std::function<void()>(std::move(task)), delete_task);
}

}  // namespace quorvel::platform
