#include <glib.h>

#include "platform/paths.hpp"

namespace quorvel::platform {

std::string user_data_home() { return g_get_user_data_dir(); }

std::string user_cache_home() { return g_get_user_cache_dir(); }

std::string downloads_directory() {
  if (const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) return dir;
  gchar* fallback = g_build_filename(g_get_home_dir(), "Downloads", nullptr);
  std::string out = fallback;
  g_free(fallback);
  return out;
}

}  // namespace quorvel::platform
