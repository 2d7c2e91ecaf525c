// Times the guarded file commands (load, save, and the listing of a folder of
// --files files) as the host runs them now, reaching every path from a descriptor
// of the workspace (openat2, and the component walk used where the kernel lacks
// it), against the path-based implementation they replaced, in the same run and on
// the same files. Both go through the dispatcher. Prints medians of alternating
// rounds, the ratios and the load average; asserts nothing.

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "commands/file_io.hpp"
#include "commands/file_listing.hpp"
#include "commands/path_guard.hpp"
#include "commands/registry.hpp"
#include "commands/utf8.hpp"
#include "commands/workspace_dir.hpp"
#include "core/app_state.hpp"
#include "ipc/dispatcher.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using quorvel::ipc::Args;
using quorvel::ipc::CommandResult;
using quorvel::ipc::HostContext;
using quorvel::ipc::Json;
namespace commands = quorvel::commands;

// Discards every event the commands emit, so the timings cover only the command work and the
// dispatch around it.
class NullEvents final : public quorvel::ipc::EventSink {
 public:
  void emit(const std::string&, const Json&) override {}
};

// Takes the samples by value, so sorting leaves the caller's vector in order. For an even count it
// returns the upper middle: sorted {1, 2, 3, 4} gives v[2] = 3. With the default nine rounds,
// index 4 is the true median.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Reads the first three whitespace-separated fields of /proc/loadavg, the 1, 5 and 15 minute load
// averages, so a busy machine shows up next to the figures.
std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

// Compares the two paths component by component rather than by string prefix. So /tmp/ws2 is not
// inside /tmp/ws, while /tmp/ws/a matches every part of /tmp/ws and passes. The result only means
// something when both paths are canonical, as previous_list makes them.
bool inside(const fs::path& candidate, const fs::path& root) {
  auto c = candidate.begin();
  for (const auto& part : root) {
    if (c == candidate.end() || *c != part) return false;
    ++c;
  }
  return true;
}

// The previous implementation: the guard's answer used by path.
CommandResult previous_load(const Args& args, HostContext& context) {
  // value() assumes a workspace is set; main sets it before the first dispatch.
  const auto ws = context.state.get_workspace_path();
  const auto source = commands::validate_path(args.string("filePath"), ws.value());
  if (!source) return CommandResult::failure("Security error: " + source.error().message());
  // The file is opened again by the checked path string, after the guard has answered.
  auto text = commands::read_file(source.value());
  if (!text) return CommandResult::failure("Failed to read file: " + text.error());
  if (!commands::utf8::is_valid(text.value())) return CommandResult::failure("Failed to read file: invalid UTF-8");
  return Json(std::move(text.value()));
}

CommandResult previous_save(const Args& args, HostContext& context) {
  std::string path = args.string("filePath");
  const std::string content = args.string("content");
  const auto ws = context.state.get_workspace_path();
  // The .md suffix is added before validation, so a name without it, such as "Note 1", is checked
  // and written as "Note 1.md". The benchmark always passes names that already end in .md.
  if (!path.ends_with(".md")) path += ".md";
  const auto target = commands::validate_file_path(path, ws.value(), {"md"});
  if (!target) return CommandResult::failure("Security error: " + target.error().message());
  if (auto written = commands::write_file(target.value(), content); !written) {
    return CommandResult::failure("Failed to save file: " + written.error());
  }
  return Json(nullptr);
}

CommandResult previous_list(const Args& args, HostContext& context) {
  const std::string folder = args.string("workspacePath");
  const auto ws = context.state.get_workspace_path();
  std::error_code ec;
  // Canonicalising fails on a folder that does not exist, so a missing folder is reported before
  // any containment check.
  const fs::path requested = fs::canonical(folder, ec);
  if (ec) return CommandResult::failure("Invalid workspace path");
  const fs::path root = fs::canonical(ws.value(), ec);
  if (ec) return CommandResult::failure("Invalid configured workspace");
  // Both sides are canonical here, so symlinks and .. have been resolved before the component
  // comparison.
  if (!inside(requested, root)) return CommandResult::failure("Access denied: path outside workspace");
  auto entries = commands::read_listing(requested, folder);
  if (!entries) return CommandResult::failure(entries.error());
  commands::sort_for_workspace_files(entries.value());
  return commands::to_json(std::move(entries.value()));
}

// One implementation under test: the dispatcher command names for load, save and listing. walk is
// handed to use_component_walk_for_test before that variant's timings.
struct Variant {
  const char* name;
  const char* load;
  const char* save;
  const char* list;
  bool walk;
};

}  // namespace

int main(int argc, char** argv) {
  int files = 10000;
  int calls = 1000;
  int rounds = 9;
  std::string base = fs::temp_directory_path().string();
  // Flags are read in name-value pairs; an unknown name is skipped together with its value, and
  // atoi turns non-numeric text into 0.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--files") files = std::atoi(argv[i + 1]);
    if (flag == "--calls") calls = std::atoi(argv[i + 1]);
    if (flag == "--rounds") rounds = std::atoi(argv[i + 1]);
    if (flag == "--dir") base = argv[i + 1];
  }

  std::string pattern = base + "/quorvel-guarded-bench-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path ws = fs::canonical(pattern);
  // Documents three folders down, where a walk has the most names to open.
  const fs::path folder = ws / "Projects" / "2026" / "Notes";
  fs::create_directories(folder);
  // Every note is 4096 ASCII bytes, so the UTF-8 check passes. Save writes the same text back, so
  // the files are identical in every round.
  const std::string text(4096, 'x');
  for (int i = 0; i < files; ++i) std::ofstream(folder / ("Note " + std::to_string(i) + ".md")) << text;

  quorvel::AppState state;
  NullEvents events;
  HostContext context{state, events};
  quorvel::ipc::Dispatcher dispatcher;
  // The previous implementations are registered beside the current commands, so all variants pay
  // the same dispatcher cost.
  commands::register_file_operations(dispatcher);
  dispatcher.add("previous_load", previous_load);
  dispatcher.add("previous_save", previous_save);
  dispatcher.add("previous_list", previous_list);
  if (!state.set_workspace_path(ws.string())) return 1;

  const Variant variants[] = {
      {"path-based (previous)", "previous_load", "previous_save", "previous_list", false},
      {"descriptor, openat2", "load_document_from_file", "save_document_to_file", "list_workspace_files", false},
      {"descriptor, walk", "load_document_from_file", "save_document_to_file", "list_workspace_files", true},
  };
  constexpr std::size_t kVariants = std::size(variants);
  // One vector of samples per variant, indexed like variants[].
  std::vector<double> load_us[kVariants];
  std::vector<double> save_us[kVariants];
  std::vector<double> list_ms[kVariants];
  // Consumes the results so the work cannot be skipped; only checksum % 1000 is printed.
  std::size_t checksum = 0;

  // Returns the elapsed time of body in microseconds.
  const auto time = [&](const std::function<void()>& body) {
    const auto start = Clock::now();
    body();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  };
  // Round -1 runs every variant in full, but its timings are dropped at the continue below.
  for (int round = -1; round < rounds; ++round) {  // round -1 warms the caches
    for (std::size_t v = 0; v < kVariants; ++v) {
      const Variant& variant = variants[v];
      // Sets a process-wide switch that stays in force until it is reset after the loop.
      commands::internal::use_component_walk_for_test(variant.walk);
      const double load = time([&] {
        for (int i = 0; i < calls; ++i) {
          // i % files cycles through the notes; with 1000 calls and 10000 files, each round
          // touches notes 0 to 999.
          const Json args = {{"filePath", (folder / ("Note " + std::to_string(i % files) + ".md")).string()}};
          const auto r = dispatcher.dispatch(variant.load, args, context);
          if (!r.ok()) std::abort();
          // get_ref throws unless the load result is a JSON string, so a wrong result type ends
          // the run.
          checksum += r.value().get_ref<const std::string&>().size();
        }
      });
      const double save = time([&] {
        for (int i = 0; i < calls; ++i) {
          const Json args = {{"filePath", (folder / ("Note " + std::to_string(i % files) + ".md")).string()},
                             {"content", text}};
          if (!dispatcher.dispatch(variant.save, args, context).ok()) std::abort();
        }
      });
      const double list = time([&] {
        const auto r = dispatcher.dispatch(variant.list, {{"workspacePath", folder.string()}}, context);
        if (!r.ok()) std::abort();
        checksum += r.value().size();
      });
      if (round < 0) continue;
      // Converts totals to per-call figures: 2500 us over 1000 calls is 2.5 us per call. The
      // single listing is converted from microseconds to milliseconds.
      load_us[v].push_back(load / calls);
      save_us[v].push_back(save / calls);
      list_ms[v].push_back(list / 1000);
    }
  }
  // Resets the switch so that nothing after the loop runs with the component walk forced on.
  commands::internal::use_component_walk_for_test(false);
  fs::remove_all(ws);

  std::printf("workspace: %d files of %zu bytes, three folders down; %d calls per round, %d rounds (checksum %zu)\n",
              files, text.size(), calls, rounds, checksum % 1000);
  std::printf("load average: %s\n", load_average().c_str());
  std::printf("%-24s %14s %14s %22s\n", "", "load (us/call)", "save (us/call)", "list 10k files (ms)");
  // Every ratio is relative to variant 0, the path-based one, so a value above 1.00 is slower than
  // it.
  const double base_load = median(load_us[0]);
  const double base_save = median(save_us[0]);
  const double base_list = median(list_ms[0]);
  for (std::size_t v = 0; v < kVariants; ++v) {
    const double l = median(load_us[v]);
    const double s = median(save_us[v]);
    const double t = median(list_ms[v]);
    std::printf("%-24s %8.1f %5.2fx %8.1f %5.2fx %14.2f %5.2fx\n", variants[v].name, l, l / base_load, s, s / base_save,
                t, t / base_list);
  }
  return 0;
}
