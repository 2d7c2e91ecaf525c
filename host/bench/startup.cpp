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
//
// The machine it runs on may be busy: windows come and go between two X requests, so X
// errors about vanished windows are ignored (each call's own failure result is checked),
// and every child (the measured programs and the page server) is its own process group,
// dies with this process (parent-death signal) and is ended on every way out: normal
// return, exception, the usual termination signals and a lost X connection.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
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

// Live children, each the leader of its own process group. A plain array of atomics so the
// signal handlers may read it.
constexpr int kMaxChildren = 8;
volatile sig_atomic_t g_children[kMaxChildren] = {};

void remember_child(pid_t pid) {
  for (auto& slot : g_children) {
    if (slot == 0) {
      slot = pid;
      return;
    }
  }
}

void forget_child(pid_t pid) {
  for (auto& slot : g_children) {
    if (slot == pid) slot = 0;
  }
}

// Async-signal-safe: only kill(2) on the recorded groups.
void kill_all_children() {
  for (auto& slot : g_children) {
    const pid_t pid = slot;
    if (pid > 0) {
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
    }
  }
}

void on_fatal_signal(int sig) {
  kill_all_children();
  signal(sig, SIG_DFL);
  raise(sig);
}

// Windows of other programs (and of the ones measured) vanish between requests; the
// default handler would end the whole run. The failing call reports its own failure.
int ignore_x_error(Display* /*display*/, XErrorEvent* /*event*/) { return 0; }

// The X server went away: nothing more can be measured, but the children must not outlive us.
int on_x_io_error(Display* /*display*/) {
  kill_all_children();
  std::fprintf(stderr, "lost the X connection\n");
  _exit(2);
}

void install_exit_guards() {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGABRT, SIGSEGV}) signal(sig, on_fatal_signal);
  std::set_terminate([] {
    kill_all_children();
    std::abort();
  });
  XSetErrorHandler(ignore_x_error);
  XSetIOErrorHandler(on_x_io_error);
}

// Starts argv[0] with `env` added, stdout to `stdout_fd` (or /dev/null when negative) and
// stderr to /dev/null, as the leader of a new process group that dies with this process.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int stdout_fd) {
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);  // the parent died before the line above
    for (const auto& assignment : env) putenv(const_cast<char*>(assignment.c_str()));
    const int null_fd = open("/dev/null", O_WRONLY);
    dup2(stdout_fd >= 0 ? stdout_fd : null_fd, STDOUT_FILENO);
    dup2(null_fd, STDERR_FILENO);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  if (pid > 0) {
    setpgid(pid, pid);  // also here, so the group exists before anything signals it
    remember_child(pid);
  }
  return pid;
}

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

// Asks the child's group to quit, then kills the group and anything of the tree that left it.
void end_child(pid_t root) {
  if (root <= 0) return;
  const auto tree = process_tree(root);
  kill(-root, SIGTERM);
  bool reaped = false;
  for (int i = 0; i < 50 && !reaped; ++i) {
    reaped = waitpid(root, nullptr, WNOHANG) == root;
    if (!reaped) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (i == 30) kill(-root, SIGKILL);
  }
  kill(-root, SIGKILL);
  for (const int pid : tree) {
    if (pid != root) kill(pid, SIGKILL);
  }
  if (!reaped) waitpid(root, nullptr, 0);
  forget_child(root);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

std::optional<Sample> measure(Display* display, const std::vector<std::string>& argv,
                              const std::vector<std::string>& env, int timeout_s) {
  const auto start = Clock::now();
  const pid_t pid = spawn(argv, env, -1);
  if (pid < 0) return std::nullopt;
  // Ends the child however this function is left (an exception from /proc or the X calls too).
  struct Ender {
    pid_t pid;
    ~Ender() { end_child(pid); }
  } ender{pid};
  std::optional<Sample> sample;
  while (Clock::now() - start < std::chrono::seconds(timeout_s)) {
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
  return sample;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The first line `pipe` gives within `timeout_s`, or nothing (a server that hangs must not hang us).
std::string read_line_from(FILE* pipe, int timeout_s) {
  pollfd ready{fileno(pipe), POLLIN, 0};
  if (poll(&ready, 1, timeout_s * 1000) <= 0) return {};
  char buffer[512];
  std::string out;
  if (fgets(buffer, sizeof buffer, pipe) != nullptr) out = buffer;
  return out;
}

// The whole run; main() wraps it so every way out ends the children.
int run(int argc, char** argv) {
  int runs = 5;
  int timeout_s = 60;
  const fs::path self = fs::canonical("/proc/self/exe");
  std::string quorvel = (self.parent_path() / "quorvel").string();
  std::string minibrowser = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    if (arg == "--timeout" && i + 1 < argc) timeout_s = std::max(5, std::atoi(argv[++i]));
    if (arg == "--quorvel" && i + 1 < argc) quorvel = argv[++i];
    if (arg == "--minibrowser" && i + 1 < argc) minibrowser = argv[++i];
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "no display: run under xvfb-run -a -s \"-screen 0 1600x1000x24\"\n");
    return 1;
  }
  struct DisplayCloser {
    Display* display;
    ~DisplayCloser() { XCloseDisplay(display); }
  } display_closer{display};
  const bool have_minibrowser = fs::exists(minibrowser);

  // MiniBrowser reads the same built page from the host's loopback server. Its stdout stays
  // open (unread after the first line) until it has ended, so a late line never meets a closed pipe.
  FILE* from_server = nullptr;
  struct PipeCloser {
    FILE*& file;
    ~PipeCloser() {
      if (file != nullptr) std::fclose(file);
    }
  } pipe_closer{from_server};
  pid_t server = -1;
  struct ServerEnder {
    pid_t& pid;
    ~ServerEnder() { end_child(pid); }
  } server_ender{server};
  std::string url;
  if (have_minibrowser) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
      std::perror("pipe2");
      return 1;
    }
    server = spawn({quorvel, "--serve", "--port", "0"}, {}, out[1]);
    close(out[1]);
    from_server = fdopen(out[0], "r");
    if (from_server == nullptr) close(out[0]);
    const std::string line = server > 0 && from_server != nullptr ? read_line_from(from_server, timeout_s) : "";
    const auto at = line.find("http://");
    if (at == std::string::npos) {
      std::fprintf(stderr, "could not start %s --serve\n", quorvel.c_str());
      return 1;
    }
    url = line.substr(at, line.find_last_not_of("\r\n") - at + 1);
  }

  const std::string data = (fs::temp_directory_path() / ("quorvel-bench-" + std::to_string(getpid()))).string();
  fs::create_directories(data);
  struct DataRemover {
    std::string path;
    ~DataRemover() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  } data_remover{data};
  const std::vector<std::string> host_env = {"XDG_DATA_HOME=" + data + "/host-data",
                                             "XDG_CACHE_HOME=" + data + "/host-cache"};
  const std::vector<std::string> mini_env = {"XDG_DATA_HOME=" + data + "/mini-data",
                                             "XDG_CACHE_HOME=" + data + "/mini-cache"};

  std::vector<double> host_paint, host_pss, mini_paint, mini_pss;
  for (int run = 0; run <= runs; ++run) {
    const bool counted = run > 0;  // run 0 warms caches and the first-start work of the page
    if (auto s = measure(display, {quorvel}, host_env, timeout_s)) {
      if (counted) host_paint.push_back(s->first_paint_ms), host_pss.push_back(s->pss_mb);
    } else {
      std::fprintf(stderr, "run %d: the host window showed no page within %d s\n", run, timeout_s);
    }
    if (have_minibrowser) {
      if (auto s = measure(display, {minibrowser, url}, mini_env, timeout_s)) {
        if (counted) mini_paint.push_back(s->first_paint_ms), mini_pss.push_back(s->pss_mb);
      } else {
        std::fprintf(stderr, "run %d: MiniBrowser showed no page within %d s\n", run, timeout_s);
      }
    }
  }
  end_child(server);
  server = -1;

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
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  install_exit_guards();
  int code = 1;
  try {
    code = run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "startup benchmark failed: %s\n", e.what());
  }
  kill_all_children();
  return code;
}
