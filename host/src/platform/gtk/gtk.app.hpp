#pragma once

#include <glib.h>

#include "platform/app.hpp"

namespace quorvel::platform {

// The GTK half of App, visible to the other GTK files only.
struct App::impl {
  bool with_windows = false;
  GMainLoop* loop = nullptr;
};

}  // namespace quorvel::platform
