#include "platform/linux/inotify_notifier.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

namespace quorvel::platform {
namespace fs = std::filesystem;
namespace {

constexpr std::uint32_t kEventMask =
    IN_CREATE | IN_MODIFY | IN_ATTRIB | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;

// The kernel queues IN_MOVED_FROM and IN_MOVED_TO of one rename one after the
// other, but a reader can see the first before the second is queued. An unpaired
// IN_MOVED_FROM for a folder waits this long for its partner before the folder
// counts as moved out of the tree.
constexpr int kMovePairWaitMs = 20;

std::string os_error(int err) { return std::error_code(err, std::generic_category()).message(); }

bool is_under_or_equal(const fs::path& path, const fs::path& dir) {
  const std::string& p = path.native();
  const std::string& d = dir.native();
  if (p.size() < d.size() || p.compare(0, d.size(), d) != 0) return false;
  return p.size() == d.size() || p[d.size()] == '/';
}

}  // namespace

Result<std::unique_ptr<InotifyNotifier>> InotifyNotifier::create() {
  using R = Result<std::unique_ptr<InotifyNotifier>>;
  const int inotify_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_fd < 0) return R::failure(os_error(errno));
  const int wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake_fd < 0) {
    const int err = errno;
    ::close(inotify_fd);
    return R::failure(os_error(err));
  }
  return std::unique_ptr<InotifyNotifier>(new InotifyNotifier(inotify_fd, wake_fd));
}

InotifyNotifier::~InotifyNotifier() {
  if (m_thread.joinable()) {
    const std::uint64_t one = 1;
    // An eventfd write of 1 cannot fail short of overflowing the counter.
    [[maybe_unused]] const auto written = ::write(m_wake_fd, &one, sizeof one);
    m_thread.join();
  }
  ::close(m_wake_fd);
  ::close(m_inotify_fd);  // removes every remaining watch
}

Status InotifyNotifier::watch(const fs::path& root) {
  m_root = root;
  std::unordered_set<int> seen;
  Status status = walk(root, /*report_new=*/false, seen, /*is_root=*/true);
  update_count();
  return status;
}

void InotifyNotifier::start(FileChangeCallback callback) {
  m_callback = std::move(callback);
  m_thread = std::thread([this] { run(); });
}

Status InotifyNotifier::walk(const fs::path& dir, bool report_new, std::unordered_set<int>& seen, bool is_root) {
  // Below the root, links are not followed: a link may lead out of the tree or
  // back into it, and the notifier reports paths inside the tree only.
  const std::uint32_t mask = kEventMask | (is_root ? 0 : IN_DONT_FOLLOW);
  const int wd = inotify_add_watch(m_inotify_fd, dir.c_str(), mask);
  if (wd < 0) {
    const int err = errno;
    // A folder that vanished or cannot be read is left out; running out of watches
    // or memory is a failure of the whole watch.
    if (is_root || err == ENOSPC || err == ENOMEM) return Status::failure(os_error(err));
    return ok_status();
  }
  // The same folder reached twice (through a bind mount) is walked once.
  if (!seen.insert(wd).second) return ok_status();
  const bool known = m_paths.count(wd) != 0;
  m_paths[wd] = dir;
  const bool report = report_new && !known;

  std::error_code ec;
  fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
  if (ec) return is_root ? Status::failure(os_error(ec.value())) : ok_status();
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::directory_entry& entry = *it;
    std::error_code type_ec;
    const bool is_dir = entry.symlink_status(type_ec).type() == fs::file_type::directory;
    if (report) {
      m_scanned[wd].insert(entry.path().filename().native());
      deliver(FileChange::Kind::kCreated, entry.path(), is_dir);
    }
    if (is_dir) {
      Status sub = walk(entry.path(), report_new, seen, false);
      if (!sub) return sub;
    }
  }
  return ok_status();
}

void InotifyNotifier::run() {
  pollfd fds[2] = {{m_inotify_fd, POLLIN, 0}, {m_wake_fd, POLLIN, 0}};
  alignas(inotify_event) char buffer[64 * 1024];
  for (;;) {
    const int timeout = m_pending_move ? kMovePairWaitMs : -1;
    const int ready = ::poll(fds, 2, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents != 0) break;
    if (ready == 0) {
      finish_pending_move();
      update_count();
      continue;
    }
    if ((fds[0].revents & POLLIN) == 0) break;
    const ssize_t length = ::read(m_inotify_fd, buffer, sizeof buffer);
    if (length < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      break;
    }
    for (ssize_t offset = 0; offset < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
      const std::string name = event->len > 0 ? std::string(event->name, ::strnlen(event->name, event->len)) : "";
      handle_event(event->mask, event->wd, event->cookie, name);
      offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    // Once the queue is empty, every IN_CREATE that raced with a scan has been seen.
    int pending_bytes = 0;
    if (!m_scanned.empty() && ::ioctl(m_inotify_fd, FIONREAD, &pending_bytes) == 0 && pending_bytes == 0) {
      m_scanned.clear();
    }
    update_count();
  }
}

void InotifyNotifier::handle_event(std::uint32_t mask, int wd, std::uint32_t cookie, const std::string& name) {
  if ((mask & IN_Q_OVERFLOW) != 0) {
    finish_pending_move();
    rescan();
    return;
  }
  if (m_pending_move && !((mask & IN_MOVED_TO) != 0 && cookie == m_pending_move->cookie)) finish_pending_move();

  if ((mask & IN_IGNORED) != 0) {
    m_paths.erase(wd);
    m_scanned.erase(wd);
    return;
  }
  const auto folder = m_paths.find(wd);
  if (folder == m_paths.end() || name.empty()) return;  // a removed watch, or the folder itself
  const fs::path path = folder->second / name;
  const bool is_dir = (mask & IN_ISDIR) != 0;

  bool already_reported = false;
  if (const auto scanned = m_scanned.find(wd); scanned != m_scanned.end()) {
    already_reported = scanned->second.erase(name) != 0 && (mask & IN_CREATE) != 0;
    if (scanned->second.empty()) m_scanned.erase(scanned);
  }

  if ((mask & IN_CREATE) != 0) {
    if (already_reported) return;
    deliver(FileChange::Kind::kCreated, path, is_dir);
    if (is_dir) {
      // A failure here (watch limit reached) leaves the folder unwatched; there
      // is no caller to tell, and the rest of the tree keeps working.
      std::unordered_set<int> seen;
      walk(path, /*report_new=*/true, seen, false);
    }
  } else if ((mask & (IN_MODIFY | IN_ATTRIB)) != 0) {
    deliver(FileChange::Kind::kModified, path, is_dir);
  } else if ((mask & IN_DELETE) != 0) {
    deliver(FileChange::Kind::kRemoved, path, is_dir);
  } else if ((mask & IN_MOVED_FROM) != 0) {
    deliver(FileChange::Kind::kModified, path, is_dir);
    if (is_dir) m_pending_move = std::make_unique<PendingMove>(PendingMove{cookie, path});
  } else if ((mask & IN_MOVED_TO) != 0) {
    deliver(FileChange::Kind::kModified, path, is_dir);
    if (is_dir) {
      if (m_pending_move && m_pending_move->cookie == cookie) {
        rename_subtree(m_pending_move->path, path);
        m_pending_move.reset();
      } else {
        std::unordered_set<int> seen;
        walk(path, /*report_new=*/true, seen, false);
      }
    }
  }
}

void InotifyNotifier::finish_pending_move() {
  if (!m_pending_move) return;
  drop_subtree(m_pending_move->path);
  m_pending_move.reset();
}

void InotifyNotifier::drop_subtree(const fs::path& dir) {
  for (auto it = m_paths.begin(); it != m_paths.end();) {
    if (is_under_or_equal(it->second, dir)) {
      inotify_rm_watch(m_inotify_fd, it->first);
      m_scanned.erase(it->first);
      it = m_paths.erase(it);
    } else {
      ++it;
    }
  }
}

void InotifyNotifier::rename_subtree(const fs::path& from, const fs::path& to) {
  const std::size_t prefix = from.native().size();
  for (auto& [wd, path] : m_paths) {
    if (is_under_or_equal(path, from)) path = fs::path(to.native() + path.native().substr(prefix));
  }
}

void InotifyNotifier::rescan() {
  // Events were lost: re-walk the tree, watch (and report the contents of) every
  // folder not watched yet, and drop the watches of folders no longer in it.
  std::unordered_set<int> seen;
  walk(m_root, /*report_new=*/true, seen, true);
  for (auto it = m_paths.begin(); it != m_paths.end();) {
    if (seen.count(it->first) == 0) {
      inotify_rm_watch(m_inotify_fd, it->first);
      m_scanned.erase(it->first);
      it = m_paths.erase(it);
    } else {
      ++it;
    }
  }
}

void InotifyNotifier::deliver(FileChange::Kind kind, const fs::path& path, bool is_directory) {
  if (!m_callback) return;
  try {
    m_callback(FileChange{kind, path, is_directory});
  } catch (...) {
    // A failing listener must not end the watch for the others that follow.
  }
}

Result<std::unique_ptr<FileNotifier>> InotifyNotifierFactory::create() {
  auto notifier = InotifyNotifier::create();
  if (!notifier) return Result<std::unique_ptr<FileNotifier>>::failure(notifier.error());
  return std::unique_ptr<FileNotifier>(std::move(notifier).value());
}

std::unique_ptr<FileNotifierFactory> make_default_file_notifier_factory() {
  return std::make_unique<InotifyNotifierFactory>();
}

}  // namespace quorvel::platform
