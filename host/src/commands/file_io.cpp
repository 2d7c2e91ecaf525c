/*
 * Whole-file disk helpers built on raw descriptors opened with O_CLOEXEC and held in UniqueFd, so
 * early returns close them. Each helper turns an errno into os_error text in its failure.
 * write_file_atomically orders write, fsync, close, rename and a folder fsync, so the target is
 * only ever replaced by complete, flushed bytes.
 */
#include "commands/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "commands/os_error.hpp"
#include "commands/workspace_dir.hpp"

namespace quorvel::commands {

Status make_directories(const std::filesystem::path& path) {
  struct stat st {};
  // stat follows links, so a link to a folder counts as an existing folder; any other existing
  // entry fails with EEXIST's text before create_directories runs.
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? ok_status() : Status::failure(os_error(EEXIST));
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) return Status::failure(os_error(ec));
  return ok_status();
}

Result<std::string> read_file(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return Result<std::string>::failure(os_error(errno));
  auto text = read_all(fd.get());
  if (!text) return Result<std::string>::failure(os_error(text.error()));
  return std::move(text.value());
}

Status write_file(const std::filesystem::path& path, std::string_view bytes) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd) return Status::failure(os_error(errno));
  if (const int err = write_all(fd.get(), bytes)) return Status::failure(os_error(err));
  // The close result is checked too, because a deferred write error can surface only there.
  if (const int err = fd.close()) return Status::failure(os_error(err));
  return ok_status();
}

Status write_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
  // mkostemp replaces the six X's, so the temporary sits beside the target and the rename stays
  // within one file system.
  std::string temp = path.string() + ".XXXXXX";
  UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (!fd) return Status::failure(os_error(errno));
  // Every failure after the temporary exists removes it, so no stray file is left next to the
  // target.
  const auto give_up = [&](int err) {
    ::unlink(temp.c_str());
    return Status::failure(os_error(err));
  };
  if (const int err = write_all(fd.get(), bytes)) return give_up(err);
  if (::fsync(fd.get()) != 0) return give_up(errno);
  if (const int err = fd.close()) return give_up(err);
  if (::rename(temp.c_str(), path.c_str()) != 0) return give_up(errno);
  // Make the rename itself durable; a failure here leaves a complete file either way.
  UniqueFd folder(
      ::open(path.parent_path().empty() ? "." : path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder) ::fsync(folder.get());
  return ok_status();
}

}  // namespace quorvel::commands
