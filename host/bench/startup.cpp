// Start-up benchmark: launch -> first paint and memory of the host window, against
// WebKitGTK's own MiniBrowser showing the same built page. Prints figures; asserts
// nothing. See host/bench/README.md.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" host/build/quorvel_bench_startup [--runs N]
//
// First paint is read from the screen: the first moment the window shows page text
// (dark pixels below the top 120 pixels, which leaves out MiniBrowser's tool bar).
// Memory is the PSS of the whole process tree (UI, web and network processes) from
// /proc/<pid>/smaps_rollup, three seconds after first paint. Runs alternate between
// the two programs; one warm-up run of each is not counted.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Sample {
  double first_paint_ms = 0;
  double pss_mb = 0;
};

std::map<int, int> parent_map() {
  std::map<int, int> parents;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    int ppid = 0;
    rest >> state >> ppid;
    parents[std::stoi(name)] = ppid;
  }
  return parents;
}

std::vector<int> process_tree(int root) {
  const auto parents = parent_map();
  std::vector<int> tree{root};
  for (std::size_t i = 0; i < tree.size(); ++i) {
    for (const auto& [pid, ppid] : parents) {
      if (ppid == tree[i]) tree.push_back(pid);
    }
  }
  return tree;
}

double pss_mb(int root) {
  double kb = 0;
  for (const int pid : process_tree(root)) {
    // The first line names the rolled-up range, not a field: read line by line.
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    for (std::string line; std::getline(rollup, line);) {
      if (line.rfind("Pss:", 0) != 0) continue;
      std::istringstream field(line.substr(4));
      double value = 0;
      if (field >> value) kb += value;
    }
  }
  return kb / 1024.0;
}

std::optional<Window> find_window(Display* display, Window parent, const std::string& needle) {
  Window root_return = 0;
  Window parent_return = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, parent, &root_return, &parent_return, &children, &count) == 0) return std::nullopt;
  std::optional<Window> found;
  for (unsigned int i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
      if (std::strstr(name, needle.c_str()) != nullptr) found = children[i];
      XFree(name);
    }
    if (!found) found = find_window(display, children[i], needle);
  }
  if (children != nullptr) XFree(children);
  return found;
}

// shows_text says whether the window's page area holds text-like dark pixels.
bool shows_text(Display* display, Window window) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable) return false;
  const int top = 120;
  if (attributes.height <= top + 10 || attributes.width < 10) return false;
  XImage* image = XGetImage(display, window, 0, top, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height - top), AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  long dark = 0;
  const long total = static_cast<long>(image->width) * image->height;
  for (int y = 0; y < image->height; y += 2) {
    for (int x = 0; x < image->width; x += 2) {
      const unsigned long pixel = XGetPixel(image, x, y);
      const unsigned r = (pixel >> 16) & 0xFF;
      const unsigned g = (pixel >> 8) & 0xFF;
      const unsigned b = pixel & 0xFF;
      if (r + g + b < 3 * 90) ++dark;
    }
  }
  XDestroyImage(image);
  const long sampled = total / 4;
  return dark >= 30 && dark < sampled / 2;  // a few glyphs, not an unpainted black surface
}

void stop_tree(int root) {
  const auto tree = process_tree(root);
  kill(root, SIGTERM);
  for (int i = 0; i < 50; ++i) {
    if (waitpid(root, nullptr, WNOHANG) == root) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (i == 30) kill(root, SIGKILL);
  }
  for (const int pid : tree) {
    if (pid != root) kill(pid, SIGKILL);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

std::optional<Sample> measure(Display* display, const std::vector<std::string>& argv,
                              const std::vector<std::string>& env) {
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    for (const auto& assignment : env) putenv(const_cast<char*>(assignment.c_str()));
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    execv(args[0], args.data());
    _exit(127);
  }
  std::optional<Sample> sample;
  while (Clock::now() - start < std::chrono::seconds(30)) {
    const auto window = find_window(display, DefaultRootWindow(display), "Quorvel");
    if (window && shows_text(display, *window)) {
      Sample s;
      s.first_paint_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      std::this_thread::sleep_for(std::chrono::seconds(3));
      s.pss_mb = pss_mb(pid);
      sample = s;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  stop_tree(pid);
  return sample;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string read_line_from(FILE* pipe) {
  char buffer[512];
  std::string out;
  if (fgets(buffer, sizeof buffer, pipe) != nullptr) out = buffer;
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  const fs::path self = fs::canonical("/proc/self/exe");
  std::string quorvel = (self.parent_path() / "quorvel").string();
  std::string minibrowser = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    if (arg == "--quorvel" && i + 1 < argc) quorvel = argv[++i];
    if (arg == "--minibrowser" && i + 1 < argc) minibrowser = argv[++i];
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "no display: run under xvfb-run -a -s \"-screen 0 1600x1000x24\"\n");
    return 1;
  }
  const bool have_minibrowser = fs::exists(minibrowser);

  // MiniBrowser reads the same built page from the host's loopback server.
  FILE* server = nullptr;
  std::string url;
  if (have_minibrowser) {
    server = popen((quorvel + " --serve --port 0").c_str(), "r");
    const std::string line = server != nullptr ? read_line_from(server) : "";
    const auto at = line.find("http://");
    if (at == std::string::npos) {
      std::fprintf(stderr, "could not start %s --serve\n", quorvel.c_str());
      return 1;
    }
    url = line.substr(at, line.find_last_not_of("\r\n") - at + 1);
  }

  const std::string data = (fs::temp_directory_path() / ("quorvel-bench-" + std::to_string(getpid()))).string();
  fs::create_directories(data);
  const std::vector<std::string> host_env = {"XDG_DATA_HOME=" + data + "/host-data",
                                             "XDG_CACHE_HOME=" + data + "/host-cache"};
  const std::vector<std::string> mini_env = {"XDG_DATA_HOME=" + data + "/mini-data",
                                             "XDG_CACHE_HOME=" + data + "/mini-cache"};

  std::vector<double> host_paint, host_pss, mini_paint, mini_pss;
  for (int run = 0; run <= runs; ++run) {
    const bool counted = run > 0;  // run 0 warms caches and the first-start work of the page
    if (auto s = measure(display, {quorvel}, host_env)) {
      if (counted) host_paint.push_back(s->first_paint_ms), host_pss.push_back(s->pss_mb);
    } else {
      std::fprintf(stderr, "run %d: the host window showed no page within 30 s\n", run);
    }
    if (have_minibrowser) {
      if (auto s = measure(display, {minibrowser, url}, mini_env)) {
        if (counted) mini_paint.push_back(s->first_paint_ms), mini_pss.push_back(s->pss_mb);
      } else {
        std::fprintf(stderr, "run %d: MiniBrowser showed no page within 30 s\n", run);
      }
    }
  }
  if (server != nullptr) {
    std::fflush(nullptr);
    // The server quits on SIGTERM; find it as our child.
    for (const int pid : process_tree(getpid())) {
      if (pid != getpid()) kill(pid, SIGTERM);
    }
    pclose(server);
  }
  fs::remove_all(data);

  std::printf("runs counted: host %zu, MiniBrowser %zu\n", host_paint.size(), mini_paint.size());
  std::printf("host        first paint median %8.0f ms   PSS median %7.1f MB\n", median(host_paint), median(host_pss));
  if (have_minibrowser) {
    std::printf("MiniBrowser first paint median %8.0f ms   PSS median %7.1f MB\n", median(mini_paint),
                median(mini_pss));
    if (!mini_paint.empty() && !host_paint.empty()) {
      std::printf("ratio host/MiniBrowser: first paint %.2f   PSS %.2f   (goal: both <= 1.00)\n",
                  median(host_paint) / median(mini_paint), median(host_pss) / median(mini_pss));
    }
  } else {
    std::printf("MiniBrowser not found at %s: no ratios\n", minibrowser.c_str());
  }
  XCloseDisplay(display);
  return 0;
}
