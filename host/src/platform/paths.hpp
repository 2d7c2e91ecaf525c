#pragma once

#include <string>

namespace quorvel::platform {

// user_data_home is the per-user data folder ($XDG_DATA_HOME, else ~/.local/share).
std::string user_data_home();
// user_cache_home is the per-user cache folder ($XDG_CACHE_HOME, else ~/.cache).
std::string user_cache_home();
// downloads_directory is the user's Downloads folder (the desktop's setting, else
// ~/Downloads).
std::string downloads_directory();

}  // namespace quorvel::platform
