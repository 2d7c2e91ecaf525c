// Times the import_folder command against `cp -r` of the same tree in the same run.
// Usage: import_folder_bench [--mb 200] [--files 5000] [--dir /tmp] [--rounds 3] [--sync 1]
// With --sync 1 (the default) each timed run includes writing its copy back to the
// disk; with --sync 0 it measures the copy into the page cache only.

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "commands/registry.hpp"
#include "core/app_state.hpp"
#include "ipc/dispatcher.hpp"

namespace fs = std::filesystem;
using Seconds = std::chrono::duration<double>;

namespace {

struct Options {
  double mb = 200;
  int files = 5000;
  std::string dir = fs::temp_directory_path().string();
  int rounds = 3;
  bool sync = true;
};

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    if (key == "--mb") o.mb = std::stod(argv[i + 1]);
    if (key == "--files") o.files = std::stoi(argv[i + 1]);
    if (key == "--dir") o.dir = argv[i + 1];
    if (key == "--rounds") o.rounds = std::stoi(argv[i + 1]);
    if (key == "--sync") o.sync = std::stoi(argv[i + 1]) != 0;
  }
  return o;
}

class NullSink : public quorvel::ipc::EventSink {
 public:
  void emit(const std::string&, const quorvel::ipc::Json&) override {}
};

// make_tree writes `files` files of random bytes, about `mb` MB in all, 100 to a
// folder, two levels deep; sizes vary from half to one and a half times the mean.
std::uint64_t make_tree(const fs::path& root, int files, double mb) {
  std::mt19937_64 random(42);
  const double mean = mb * 1024 * 1024 / files;
  std::uniform_real_distribution<double> spread(0.5, 1.5);
  std::vector<char> block(static_cast<std::size_t>(mean * 1.5) + 1);
  for (auto& c : block) c = static_cast<char>(random());
  std::uint64_t total = 0;
  for (int i = 0; i < files; ++i) {
    const fs::path folder = root / ("group-" + std::to_string(i / 1000)) / ("folder-" + std::to_string(i / 100));
    if (i % 100 == 0) fs::create_directories(folder);
    const auto size = static_cast<std::size_t>(mean * spread(random));
    std::ofstream out(folder / ("file-" + std::to_string(i) + ".md"), std::ios::binary);
    block[static_cast<std::size_t>(i) % block.size()] ^= 1;  // no two files alike
    out.write(block.data(), static_cast<std::streamsize>(size));
    total += size;
  }
  return total;
}

double time_it(const std::function<bool()>& run, bool with_sync) {
  ::sync();  // write back the previous round first, so it does not slow this one
  const auto start = std::chrono::steady_clock::now();
  const bool ok = run();
  if (with_sync) ::sync();  // both copies pay for their own write-back
  const double seconds = Seconds(std::chrono::steady_clock::now() - start).count();
  if (!ok) {
    std::fprintf(stderr, "run failed\n");
    std::exit(1);
  }
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse(argc, argv);
  std::string pattern = (fs::path(options.dir) / "quorvel-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path root = fs::canonical(pattern);
  const fs::path source = root / "source";
  const fs::path workspace = root / "workspace";
  fs::create_directories(workspace);

  std::printf("building %d files, about %.0f MB, in %s ...\n", options.files, options.mb, root.c_str());
  const std::uint64_t bytes = make_tree(source, options.files, options.mb);
  const double mb = static_cast<double>(bytes) / (1024 * 1024);

  quorvel::AppState state;
  NullSink sink;
  quorvel::ipc::Dispatcher dispatcher;
  quorvel::commands::register_import_export(dispatcher);
  quorvel::ipc::HostContext context{state, sink, nullptr, nullptr, nullptr};
  (void)state.set_workspace_path(workspace.string());

  std::vector<double> cp_times;
  std::vector<double> import_times;
  for (int round = 0; round < options.rounds; ++round) {
    const fs::path cp_target = root / ("cp-" + std::to_string(round));
    const fs::path import_folder = workspace / ("round-" + std::to_string(round));
    fs::create_directories(import_folder);
    auto run_cp = [&] {
      const std::string command = "cp -r '" + source.string() + "' '" + cp_target.string() + "'";
      return std::system(command.c_str()) == 0;
    };
    std::size_t listed = 0;
    auto run_import = [&] {
      auto result = dispatcher.dispatch(
          "import_folder", {{"sourcePath", source.string()}, {"destFolder", import_folder.string()}}, context);
      if (!result.ok()) std::fprintf(stderr, "import_folder: %s\n", result.error().c_str());
      listed = result.ok() ? result.value().size() : 0;
      return result.ok();
    };
    // Alternate which goes first so neither always meets a warmer cache.
    double cp_seconds = 0;
    double import_seconds = 0;
    if (round % 2 == 0) {
      cp_seconds = time_it(run_cp, options.sync);
      import_seconds = time_it(run_import, options.sync);
    } else {
      import_seconds = time_it(run_import, options.sync);
      cp_seconds = time_it(run_cp, options.sync);
    }
    cp_times.push_back(cp_seconds);
    import_times.push_back(import_seconds);
    std::printf("round %d: cp -r %.3f s (%.0f MB/s), import_folder %.3f s (%.0f MB/s, %zu files listed)\n", round,
                cp_seconds, mb / cp_seconds, import_seconds, mb / import_seconds, listed);
    fs::remove_all(cp_target);
    fs::remove_all(import_folder);
  }
  std::sort(cp_times.begin(), cp_times.end());
  std::sort(import_times.begin(), import_times.end());
  const double cp_median = cp_times[cp_times.size() / 2];
  const double import_median = import_times[import_times.size() / 2];
  std::printf("tree: %d files, %.1f MB, %s\n", options.files, mb,
              options.sync ? "write-back included" : "page cache only");
  std::printf("median cp -r: %.0f MB/s, median import_folder: %.0f MB/s, import/cp throughput: %.2fx\n", mb / cp_median,
              mb / import_median, cp_median / import_median);
  fs::remove_all(root);
  return 0;
}
