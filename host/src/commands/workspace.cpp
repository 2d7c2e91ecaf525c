// Setting a workspace up before one has been picked: the second-generation
// configuration file, the default location, default folders, the welcome document,
// folder creation, a plain listing and a readability test. They print their
// progress lines to standard output instead of the log. The set-up and listing
// commands work only on a workspace the user chose (picked in this run, or named by
// the configuration file when the host started), on the default location, and on
// what lies inside them: a page cannot use them to list or create folders anywhere
// else.

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "commands/file_io.hpp"
#include "commands/file_listing.hpp"
#include "commands/fs_copy.hpp"
#include "commands/path_args.hpp"
#include "commands/path_guard.hpp"
#include "commands/registry.hpp"
#include "commands/workspace_config.hpp"
#include "core/app_state.hpp"
#include "platform/known_folders.hpp"

namespace quorvel::commands {
namespace {

namespace fs = std::filesystem;
using ipc::Args;
using ipc::CommandResult;
using ipc::HostContext;
using ipc::Json;

constexpr std::array<std::string_view, 2> kDefaultFolders = {"Quick Notes", "Projects"};

CommandResult fail(std::string message) { return CommandResult::failure(std::move(message)); }

// Commands run on several worker threads; one lock keeps their lines whole.
void print_line(const std::string& line) {
  // The mutex is function-local, so every call shares it and it is constructed once. fflush after
  // each line makes the output appear as it happens, even when stdout is not a terminal and is
  // fully buffered.
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// stat follows links, so a link to an existing target counts and a dangling link does not. Any
// stat error, not only a missing entry, answers false.
bool path_exists(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// The workspace path is inserted verbatim inside a fenced block, so the document shows exactly the
// string the page sent.
std::string welcome_text(const std::string& workspace_path) {
  return "# Welcome to Quorvel! 🎉\n"
         "\n"
         "This is your **local workspace**. All your documents are stored as `.md` files on your computer.\n"
         "\n"
         "## 🚀 Getting Started\n"
         "\n"
         "- **Create Documents**: Click \"New Doc\" in the sidebar\n"
         "- **Import Files**: Drag & drop `.md` files or use \"Import\"\n"
         "- **Organize**: Create folders to organize your notes\n"
         "- **Sync**: Use Git, Dropbox, or any sync tool\n"
         "\n"
         "## 📁 Your Workspace Location\n"
         "\n"
         "```\n" +
         workspace_path +
         "\n"
         "```\n"
         "\n"
         "You can open this folder in Finder/Explorer to:\n"
         "- ✅ Backup your files\n"
         "- ✅ Sync with Dropbox/OneDrive/Google Drive\n"
         "- ✅ Version control with Git\n"
         "- ✅ Edit with VS Code, Obsidian, or any markdown editor\n"
         "\n"
         "## 🎨 Features\n"
         "\n"
         "- **Real-time editing** with rich formatting\n"
         "- **Offline-first** - works without internet\n"
         "- **Local-first** - your data stays on your machine\n"
         "- **Collaboration** - sync when you want to collaborate\n"
         "\n"
         "Happy writing! ✍️\n"
         "\n"
         "---\n"
         "\n"
         "*Created by Quorvel - The local-first markdown editor*\n";
}

// The answer is <documents>/Quorvel. With no known_folders or no documents folder it is nothing,
// which callers turn into an error or simply one fewer root.
std::optional<fs::path> default_location(const HostContext& context) {
  const auto documents = context.known_folders != nullptr ? context.known_folders->documents() : std::nullopt;
  if (!documents) return std::nullopt;
  return *documents / "Quorvel";
}

bool has_parent_step(std::string_view path) {
  // Scans '/'-separated pieces. i runs up to size so that the piece after the last slash is
  // checked too. Example: "a/../b" yields a, .., b and answers true; "a/..b" and "..a" answer
  // false.
  for (std::size_t i = 0; i <= path.size();) {
    const std::size_t j = std::min(path.find('/', i), path.size());
    if (path.substr(i, j - i) == "..") return true;
    i = j + 1;
  }
  return false;
}

// setup_refusal answers the error for a path outside every folder these commands may
// set up or list, or nothing. Links are resolved on both sides as far as the paths
// exist, so a link inside a chosen folder that leads elsewhere does not qualify.
std::optional<std::string> setup_refusal(const std::string& path, const HostContext& context) {
  // Roots in priority order: the workspace picked in this run, the one read from the configuration
  // at start-up, then the default location. The first one present also names the folder in the
  // refusal message.
  std::vector<std::string> roots;
  if (auto picked = context.state.get_workspace_path()) roots.push_back(picked.value());
  if (std::string configured = context.state.configured_workspace(); !configured.empty()) roots.push_back(configured);
  if (auto location = default_location(context)) roots.push_back(path_text(*location));
  // An empty path or any ".." piece is refused outright, whatever it would resolve to.
  if (!path.empty() && !has_parent_step(path)) {
    std::error_code ec;
    // weakly_canonical resolves links for the leading part that exists and normalises the rest
    // lexically, so a not-yet-created folder under a root still compares by name. A resolution
    // error on either side makes that root not count.
    const fs::path resolved = fs::weakly_canonical(path, ec);
    for (const std::string& root : roots) {
      std::error_code root_ec;
      const fs::path resolved_root = fs::weakly_canonical(root, root_ec);
      if (!ec && !root_ec && !root.empty() && is_within(resolved, resolved_root)) return std::nullopt;
    }
  }
  // With no roots at all, the message names an empty workspace.
  const PathError refused{PathError::Kind::kOutsideWorkspace, path, roots.empty() ? std::string() : roots.front()};
  return "Security error: " + refused.message();
}

CommandResult get_default_workspace_location(const Args&, HostContext& context) {
  const auto location = default_location(context);
  if (!location) return fail("Failed to get documents directory");
  return Json(path_text(*location));
}

CommandResult is_workspace_configured(const Args&, HostContext& context) {
  // Passing create makes the configuration folder if it is missing, even though this command only
  // checks for the file.
  const auto folder = config_folder(context, true);
  if (!folder) return fail(folder.error());
  return Json(path_exists(folder.value() / kConfigV2FileName));
}

CommandResult save_workspace_config_v2(const Args& args, HostContext& context) {
  // A malformed config is thrown to the dispatcher as an argument error rather than returned as a
  // command failure, and nothing is written.
  const auto config = config_v2_from_json(args.object("config"));
  if (!config) {
    throw ipc::ArgumentError("invalid args `config` for command `save_workspace_config_v2`: " + config.error());
  }
  const auto file = save_config_file(context, kConfigV2FileName, to_json(config.value()));
  if (!file) return fail(file.error());
  print_line("💾 Workspace config saved to: " + path_text(file.value()));
  return Json(nullptr);
}

CommandResult load_workspace_config_v2(const Args&, HostContext& context) {
  const auto folder = config_folder(context, true);
  if (!folder) return fail(folder.error());
  const fs::path file = folder.value() / kConfigV2FileName;
  // A missing file has its own message. The existence check and the read are separate steps, so a
  // file removed in between fails as a read error instead.
  if (!path_exists(file)) return fail("No workspace config found");
  const auto text = read_file(file);
  if (!text) return fail("Failed to read config: " + text.error());
  const auto config = parse_config_v2_text(text.value());
  if (!config) return fail("Failed to parse config: " + config.error());
  print_line("📂 Workspace config loaded: " + config.value().workspace_path);
  return to_json(config.value());
}

CommandResult create_default_folders(const Args& args, HostContext& context) {
  // The NUL check runs before the string is read; the same pair of checks guards each path-taking
  // command below.
  if (auto refused = nul_argument_refusal(args, "workspacePath", "Security error: ")) return fail(*refused);
  if (auto refused = setup_refusal(args.string("workspacePath"), context)) return fail(*refused);
  const std::string workspace = args.string("workspacePath");
  // The workspace itself is created when absent, so a chosen folder that does not yet exist can be
  // set up in one call.
  if (!path_exists(workspace)) {
    if (auto made = make_directories(workspace); !made) return fail("Failed to create workspace: " + made.error());
  }
  Json paths = Json::array();
  // Stops at the first folder that cannot be made. Folders already made stay, and the full paths
  // are answered only when every folder succeeds.
  for (const auto name : kDefaultFolders) {
    const std::string folder = join_text(workspace, name);
    if (auto made = make_directories(folder); !made) {
      return fail("Failed to create folder '" + std::string(name) + "': " + made.error());
    }
    print_line("  ✅ Created folder: " + std::string(name));
    paths.push_back(folder);
  }
  return paths;
}

CommandResult create_welcome_document(const Args& args, HostContext& context) {
  if (auto refused = nul_argument_refusal(args, "workspacePath", "Security error: ")) return fail(*refused);
  if (auto refused = setup_refusal(args.string("workspacePath"), context)) return fail(*refused);
  const std::string workspace = args.string("workspacePath");
  // The path is Quick Notes/Welcome.md under the workspace (the first of kDefaultFolders), and the
  // text embeds the workspace path exactly as given.
  const std::string path = join_text(join_text(workspace, "Quick Notes"), "Welcome.md");
  if (auto written = write_file(path, welcome_text(workspace)); !written) {
    return fail("Failed to create welcome document: " + written.error());
  }
  print_line("📄 Created Welcome.md");
  return Json(path);
}

CommandResult create_directory(const Args& args, HostContext& context) {
  if (auto refused = nul_argument_refusal(args, "path", "Security error: ")) return fail(*refused);
  if (auto refused = setup_refusal(args.string("path"), context)) return fail(*refused);
  const std::string path = args.string("path");
  if (auto made = make_directories(path); !made) {
    return fail("Failed to create directory '" + path + "': " + made.error());
  }
  print_line("✅ Created directory: " + path);
  return Json(nullptr);
}

CommandResult list_workspace_contents(const Args& args, HostContext& context) {
  if (auto refused = nul_argument_refusal(args, "directoryPath", "Security error: ")) return fail(*refused);
  if (auto refused = setup_refusal(args.string("directoryPath"), context)) return fail(*refused);
  const std::string folder = args.string("directoryPath");
  if (!path_exists(folder)) return fail("Directory does not exist: " + folder);
  // Listing errors pass through unchanged; a successful listing is sorted for this command before
  // becoming JSON.
  auto entries = read_listing(folder, folder);
  if (!entries) return fail(entries.error());
  sort_for_workspace_contents(entries.value());
  return to_json(std::move(entries.value()));
}

CommandResult verify_workspace_path(const Args& args, HostContext& context) {
  // Every failure, including a NUL in the argument or a path outside the allowed roots, answers
  // false rather than an error message.
  if (nul_argument_refusal(args, "path", "")) return Json(false);
  if (setup_refusal(args.string("path"), context)) return Json(false);
  const std::string path = args.string("path");
  // Opening the folder for reading is the test: a missing path, a file, or a folder without
  // permission all answer false.
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return Json(false);
  ::closedir(dir);
  return Json(true);
}

}  // namespace

std::optional<std::string> read_configured_workspace(const ipc::HostContext& context) {
  // create is false, so start-up never makes the configuration folder. A missing folder, an
  // unreadable file, a parse error or an empty workspace_path all give nothing.
  const auto folder = config_folder(context, false);
  if (!folder) return std::nullopt;
  const auto text = read_file(folder.value() / kConfigV2FileName);
  if (!text) return std::nullopt;
  const auto config = parse_config_v2_text(text.value());
  if (!config || config.value().workspace_path.empty()) return std::nullopt;
  return config.value().workspace_path;
}

// Each handler sits in the anonymous namespace, so these entries are its only way out of this
// file.
void register_workspace(ipc::Dispatcher& dispatcher) {
  dispatcher.add("get_default_workspace_location", get_default_workspace_location);
  dispatcher.add("is_workspace_configured", is_workspace_configured);
  dispatcher.add("save_workspace_config_v2", save_workspace_config_v2);
  dispatcher.add("load_workspace_config_v2", load_workspace_config_v2);
  dispatcher.add("create_default_folders", create_default_folders);
  dispatcher.add("create_welcome_document", create_welcome_document);
  dispatcher.add("create_directory", create_directory);
  dispatcher.add("list_workspace_contents", list_workspace_contents);
  dispatcher.add("verify_workspace_path", verify_workspace_path);
}

}  // namespace quorvel::commands
