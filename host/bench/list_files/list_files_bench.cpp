// Times list_workspace_files on a large folder against the least a listing can do:
// readdir plus one stat per entry. Prints medians of alternating rounds and the ratio.

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands/file_listing.hpp"
#include "commands/registry.hpp"
#include "core/app_state.hpp"
#include "ipc/dispatcher.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Discards every event, so only the listing work is timed.
class NullEvents final : public quorvel::ipc::EventSink {
 public:
  void emit(const std::string&, const quorvel::ipc::Json&) override {}
};

// Sorts a copy and returns the upper middle element; with 15 rounds that is index 7, the true
// median.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The baseline: every entry read and stat'ed, sizes summed so nothing is skipped.
std::size_t readdir_stat(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) std::abort();
  std::size_t total = 0;
  std::string path;
  while (const dirent* entry = ::readdir(dir)) {
    // Skips every name that begins with '.'. That drops . and .., and hidden files as well.
    if (entry->d_name[0] == '.') continue;
    // Reuses one string buffer for each entry's path instead of building a new one per entry.
    path.assign(folder).append("/").append(entry->d_name);
    struct stat st {};
    // Adding 1 per entry makes an empty file still change the total; an entry whose stat fails
    // adds nothing.
    if (::stat(path.c_str(), &st) == 0) total += static_cast<std::size_t>(st.st_size) + 1;
  }
  ::closedir(dir);
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  int files = 10000;
  int folders = 100;
  int rounds = 15;
  std::string base = fs::temp_directory_path().string();
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--files") files = std::atoi(argv[i + 1]);
    if (flag == "--folders") folders = std::atoi(argv[i + 1]);
    if (flag == "--rounds") rounds = std::atoi(argv[i + 1]);
    if (flag == "--dir") base = argv[i + 1];
  }

  std::string pattern = base + "/quorvel-list-bench-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path ws = fs::canonical(pattern);
  for (int i = 0; i < files; ++i) {
    std::ofstream(ws / ("Note " + std::to_string(i) + ".md")) << "# Note " << i << "\n\nSome text.\n";
  }
  // Folders are created after the notes, so the listing holds both kinds: 10000 + 100 entries by
  // default.
  for (int i = 0; i < folders; ++i) fs::create_directory(ws / ("Folder " + std::to_string(i)));

  quorvel::AppState state;
  NullEvents events;
  quorvel::ipc::HostContext context{state, events};
  quorvel::ipc::Dispatcher dispatcher;
  quorvel::commands::register_file_operations(dispatcher);
  if (!state.set_workspace_path(ws.string())) return 1;
  // Built once, outside the loop, so argument construction is not part of any timing.
  const quorvel::ipc::Json args = {{"workspacePath", ws.string()}};

  std::vector<double> command_ms;
  std::vector<double> command_text_ms;
  std::vector<double> baseline_ms;
  std::vector<double> read_ms;
  std::vector<double> sort_ms;
  std::vector<double> json_ms;
  std::size_t entries = 0;
  std::size_t checksum = 0;
  // Round -1 runs every step, including the baseline, so caches are warm before the first counted
  // round.
  for (int round = -1; round < rounds; ++round) {  // round -1 warms the caches
    auto start = Clock::now();
    checksum += readdir_stat(ws.string());
    const double baseline = std::chrono::duration<double, std::milli>(Clock::now() - start).count();

    start = Clock::now();
    const auto answer = dispatcher.dispatch("list_workspace_files", args, context);
    const double command = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!answer.ok()) {
      std::fprintf(stderr, "list_workspace_files failed: %s\n", answer.error().c_str());
      return 1;
    }
    // Keeps the entry count from the last round only, for the printed summary.
    entries = answer.value().size();
    // What the bridge does next: the answer as JSON text for the page.
    start = Clock::now();
    // Serialisation is timed on its own and added to the command time below. This models the text
    // the page receives.
    checksum += answer.value().dump().size();
    const double text = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // The command's three steps on their own.
    start = Clock::now();
    // Runs the command's steps directly, bypassing the dispatcher, so each step can be timed
    // separately.
    auto listing = quorvel::commands::read_listing(ws, ws.string());
    const double read = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    start = Clock::now();
    quorvel::commands::sort_for_workspace_files(listing.value());
    const double sorted = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    start = Clock::now();
    // to_json takes the listing by move, so the listing is not used after this point.
    checksum += quorvel::commands::to_json(std::move(listing.value())).size();
    const double json = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (round < 0) continue;
    read_ms.push_back(read);
    sort_ms.push_back(sorted);
    json_ms.push_back(json);
    baseline_ms.push_back(baseline);
    command_ms.push_back(command);
    // The sum is formed per round before taking the median. So t is the median of sums, not the
    // sum of the two medians.
    command_text_ms.push_back(command + text);
  }
  fs::remove_all(ws);

  // Both command figures are printed as ratios to this readdir-plus-stat baseline.
  const double b = median(baseline_ms);
  const double c = median(command_ms);
  const double t = median(command_text_ms);
  std::printf("folder: %d .md files + %d folders, %zu entries listed, %d rounds (checksum %zu)\n", files, folders,
              entries, rounds, checksum % 1000);
  std::printf("readdir+stat loop:                       median %8.2f ms\n", b);
  std::printf("list_workspace_files (JSON value):       median %8.2f ms   ratio %.2fx\n", c, c / b);
  std::printf("list_workspace_files + JSON text:        median %8.2f ms   ratio %.2fx\n", t, t / b);
  std::printf("  of which: read %.2f ms, sort %.2f ms, JSON value %.2f ms\n", median(read_ms), median(sort_ms),
              median(json_ms));
  return 0;
}
