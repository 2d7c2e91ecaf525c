// Measures the watcher: time from a file write to the "file-changed" event reaching
// the host's event sink, and the time until a burst of files is reported in full.
// Usage: watcher_latency_bench [--writes 200] [--burst 2000] [--dir /tmp]

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "commands/registry.hpp"
#include "core/app_state.hpp"
#include "ipc/dispatcher.hpp"
#include "platform/file_notifier.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Millis = std::chrono::duration<double, std::milli>;

namespace {

// TimingSink notes when each path was first reported with each event type.
class TimingSink : public quorvel::ipc::EventSink {
 public:
  // Called by the watcher, possibly from another thread. The arrival time is read before taking
  // the lock, so waiting for the mutex does not count as latency.
  void emit(const std::string&, const quorvel::ipc::Json& payload) override {
    const auto now = Clock::now();
    std::lock_guard lock(m_mutex);
    // Keys have the form "<event_type> <path>". emplace keeps the first time, so a repeated event
    // never moves a measurement.
    m_first.emplace(payload["event_type"].get<std::string>() + " " + payload["path"].get<std::string>(), now);
    m_cv.notify_all();
  }
  // wait_for waits until every path in `paths` was reported as `type`; false after 30 s.
  bool wait_for(const std::string& type, const std::vector<std::string>& paths) {
    std::unique_lock lock(m_mutex);
    // The predicate is rechecked under the lock after every emit, scanning all requested paths. On
    // timeout the call returns the predicate's last result, so false means at least one path is
    // still unreported.
    return m_cv.wait_for(lock, std::chrono::seconds(30), [&] {
      return std::all_of(paths.begin(), paths.end(), [&](const auto& p) { return m_first.count(type + " " + p) != 0; });
    });
  }
  // at throws if the pair was never reported, so callers ask only after wait_for succeeded.
  Clock::time_point first(const std::string& type, const std::string& path) {
    std::lock_guard lock(m_mutex);
    return m_first.at(type + " " + path);
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::map<std::string, Clock::time_point> m_first;
};

}  // namespace

int main(int argc, char** argv) {
  int writes = 200;
  int burst = 2000;
  std::string dir = fs::temp_directory_path().string();
  // Options are read as key/value pairs. Unknown keys are skipped, a trailing key with no value is
  // ignored, and a non-numeric count makes stoi throw.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    if (key == "--writes") writes = std::stoi(argv[i + 1]);
    if (key == "--burst") burst = std::stoi(argv[i + 1]);
    if (key == "--dir") dir = argv[i + 1];
  }
  std::string pattern = (fs::path(dir) / "quorvel-watch-bench-XXXXXX").string();
  // mkdtemp rewrites the XXXXXX suffix inside pattern's buffer, so afterwards pattern names the
  // created directory.
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  // canonical resolves symlinks and relative parts, so every path built below root is absolute and
  // has the same form in each sink key.
  const fs::path root = fs::canonical(pattern);

  quorvel::AppState state;
  TimingSink sink;
  auto factory = quorvel::platform::make_default_file_notifier_factory();
  quorvel::ipc::Dispatcher dispatcher;
  quorvel::commands::register_file_watcher(dispatcher);
  quorvel::ipc::HostContext context{state, sink, nullptr, nullptr, factory.get()};
  (void)state.set_workspace_path(root.string());
  auto watched = dispatcher.dispatch("watch_directory", {{"directoryPath", root.string()}}, context);
  if (!watched.ok()) {
    std::fprintf(stderr, "watch_directory: %s\n", watched.error().c_str());
    return 1;
  }

  // One change at a time: the clock starts just before the system call that causes
  // the event (the open that creates a file; the write that changes one).
  std::vector<double> created;
  std::vector<double> modified;
  for (int i = 0; i < writes; ++i) {
    const std::string path = (root / ("single-" + std::to_string(i) + ".md")).string();
    const auto before_create = Clock::now();
    // Opening with "w" creates the empty file. The file stays open so that the later write changes
    // the same file.
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr || !sink.wait_for("created", {path})) {
      std::fprintf(stderr, "no created event for %s\n", path.c_str());
      return 1;
    }
    created.push_back(Millis(sink.first("created", path) - before_create).count());
    const auto before_write = Clock::now();
    // fputs only fills the stdio buffer; fflush issues the write that should raise the modified
    // event.
    std::fputs("# note\n", file);
    std::fflush(file);
    if (!sink.wait_for("modified", {path})) {
      std::fprintf(stderr, "no modified event for %s\n", path.c_str());
      return 1;
    }
    modified.push_back(Millis(sink.first("modified", path) - before_write).count());
    std::fclose(file);
  }
  for (auto* series : {&created, &modified}) {
    std::sort(series->begin(), series->end());
    // Uses the nearest-rank index floor(q·(n−1)) into the sorted series. With n = 200, the median
    // is element 99 and p95 is element floor(189.05) = 189.
    const auto at = [&](double q) {
      return (*series)[static_cast<std::size_t>(q * static_cast<double>(series->size() - 1))];
    };
    std::printf("%s (%d single changes): median %.3f ms, p95 %.3f ms, max %.3f ms\n",
                series == &created ? "create-to-event" : "write-to-event", writes, at(0.5), at(0.95), series->back());
  }

  std::vector<std::string> paths;
  std::vector<Clock::time_point> starts;
  const auto start = Clock::now();
  // Makes one folder per hundred files, at least one, and each gets burst / folders files. The
  // total can fall short: 2000 gives 20 × 100, but 350 gives 3 × 116 = 348, and the report prints
  // the real count.
  const int folders = std::max(1, burst / 100);
  for (int f = 0; f < folders; ++f) {
    const fs::path folder = root / ("burst-" + std::to_string(f));
    fs::create_directory(folder);
    for (int i = 0; i < burst / folders; ++i) {
      const fs::path path = folder / ("note-" + std::to_string(i) + ".md");
      // Each file's own start time is kept so that per-file lag can be measured while later files
      // are still being written.
      starts.push_back(Clock::now());
      std::ofstream(path) << "# burst\n";
      paths.push_back(path.string());
    }
  }
  const auto written = Clock::now();
  if (!sink.wait_for("created", paths)) {
    std::fprintf(stderr, "burst not reported in full within 30 s\n");
    return 1;
  }
  // A default time point is the clock's epoch, which is below any report, so the first max takes
  // the first report.
  Clock::time_point last{};
  double worst_lag = 0;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const auto reported = sink.first("created", paths[i]);
    last = std::max(last, reported);
    worst_lag = std::max(worst_lag, Millis(reported - starts[i]).count());
  }
  // Reports can arrive before the last write, which would make the gap after it negative, so that
  // gap is clamped to zero.
  std::printf(
      "burst: %zu files in %d new folders written in %.1f ms; all reported %.1f ms after the last write; "
      "worst create-to-event %.1f ms\n",
      paths.size(), folders, Millis(written - start).count(), std::max(0.0, Millis(last - written).count()), worst_lag);
  fs::remove_all(root);
  return 0;
}
