#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.hpp"

// Whole-file reads and writes with the system's own error text (os_error) as the
// failure, so each command can put its fixed context in front.

namespace quorvel::commands {

// read_file answers the file's bytes.
Result<std::string> read_file(const std::filesystem::path& path);

// write_file creates or truncates the file and writes `bytes` to it.
Status write_file(const std::filesystem::path& path, std::string_view bytes);

// write_file_atomically replaces the file with `bytes` so that a crash leaves either
// the old or the new content, never a mix: the bytes go to a temporary file in the
// same folder, are flushed to disk, and the temporary file is renamed over the
// target.
Status write_file_atomically(const std::filesystem::path& path, std::string_view bytes);

// make_directories creates the folder and any missing parents; an existing folder
// is fine, an existing file of that name is not ("File exists").
Status make_directories(const std::filesystem::path& path);

}  // namespace quorvel::commands
