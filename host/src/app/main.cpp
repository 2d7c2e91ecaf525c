// The Quorvel executable: the desktop window with the embedded interface, or the
// same interface served over loopback HTTP (--serve).

#include <glib-unix.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/bridge.hpp"
#include "app/build_settings.hpp"
#include "app/options.hpp"
#include "app/startup.hpp"
#include "app/updater.hpp"
#include "commands/registry.hpp"
#include "commands/workspace_config.hpp"
#include "core/app_state.hpp"
#include "core/log.hpp"
#include "ipc/dispatcher.hpp"
#include "platform/app.hpp"
#include "platform/assets.hpp"
#include "platform/file_notifier.hpp"
#include "platform/http_server.hpp"
#include "platform/known_folders.hpp"
#include "platform/paths.hpp"
#include "platform/webview.hpp"
#include "platform/worker_pool.hpp"

namespace {

using namespace quorvel;

// Gathers the content-security-policy hosts from build settings. The semicolon-separated lists are
// split with empty entries skipped, so "a;;b;" yields a and b.
platform::CspHosts csp_hosts() {
  platform::CspHosts hosts;
  hosts.service_domain = app::settings::kServiceDomain;
  hosts.cloud_domain = app::settings::kCloudDomain;
  hosts.cloud_cdn_domain = app::settings::kCloudCdnDomain;
  std::stringstream regions(app::settings::kGatewayRegions);
  for (std::string region; std::getline(regions, region, ';');) {
    if (!region.empty()) hosts.gateway_regions.push_back(region);
  }
  std::stringstream frames(app::settings::kFrameHosts);
  for (std::string host; std::getline(frames, host, ';');) {
    if (!host.empty()) hosts.frame_hosts.push_back(host);
  }
  hosts.font_stylesheet_host = app::settings::kFontStylesheetHost;
  hosts.font_file_host = app::settings::kFontFileHost;
  hosts.cloud_addresses = platform::cloud_addresses({
      .api_url = app::settings::kApiUrl,
      .collaboration_url = app::settings::kWsUrl,
      .identity_url = app::settings::kIdentityUrl,
      .region = app::settings::kRegion,
      .user_pool_id = app::settings::kUserPoolId,
  });
  hosts.dictionary_address = platform::dictionary_address(app::settings::kDictionaryUrl);
  return hosts;
}

// random_token answers 128 random bits as hex: the secret that tells the bridge's
// own messages from anything else posted to its channel.
std::string random_token() {
  std::random_device device;
  std::string token;
  static constexpr char kHex[] = "0123456789abcdef";
  // Four draws of eight hex digits each make 32 characters. Each draw gives its low 32 bits, least
  // significant nibble first.
  for (int i = 0; i < 4; ++i) {
    auto word = device();
    for (int k = 0; k < 8; ++k, word >>= 4) token += kHex[word & 0xF];
  }
  return token;
}

gboolean quit_on_signal(gpointer data) {
  // Returning G_SOURCE_REMOVE removes the handler after it has run once.
  static_cast<platform::App*>(data)->quit();
  return G_SOURCE_REMOVE;
}

// Serves the interface over loopback without a window; run blocks until a signal quits the loop.
int serve(const app::Options& options, const platform::AssetProvider& assets) {
  auto created = platform::App::create(false);
  if (!created.ok()) {
    std::fprintf(stderr, "quorvel: %s\n", created.error().c_str());
    return 1;
  }
  auto& loop = *created.value();
  platform::LoopbackServer server(loop, assets);
  const auto port = server.listen(options.port);
  if (!port.ok()) {
    std::fprintf(stderr, "quorvel: %s\n", port.error().c_str());
    return 1;
  }
  // Prints the port that listen returned. stdout is flushed so that a process reading it sees the
  // line at once.
  std::printf("Quorvel is serving the interface at http://127.0.0.1:%d/\n", port.value());
  std::fflush(stdout);
  g_unix_signal_add(SIGINT, quit_on_signal, &loop);
  g_unix_signal_add(SIGTERM, quit_on_signal, &loop);
  loop.run();
  return 0;
}

// Objects are declared in the order their destruction needs, and the end of the function tears
// down the rest explicitly.
int open_window(const app::Options& options, const platform::AssetProvider& assets) {
  // The services commands use outlive the state, whose watchers use the notifier.
  const auto known_folders = platform::make_system_known_folders();
  const auto notifier_factory = platform::make_default_file_notifier_factory();
  // Shared state first: commands and the close hook use it.
  AppState state;
  const app::Updater updater({app::update_endpoint(app::settings::kUpdateHost), app::settings::kUpdatePublicKey});
  ipc::Dispatcher dispatcher;
  commands::register_all(dispatcher);

  auto created = platform::App::create(true);
  if (!created.ok()) {
    std::fprintf(stderr, "quorvel: %s\nRun `quorvel --serve` to use Quorvel in a browser instead.\n",
                 created.error().c_str());
    return 1;
  }
  auto& loop = *created.value();

  // Held in an optional so it can be destroyed before the bridge declared after it. In plain
  // reverse order the bridge would go first while worker tasks still use it.
  std::optional<platform::WorkerPool> workers;
  workers.emplace();
  std::unique_ptr<platform::Webview> window;
  app::Bridge bridge(dispatcher, state,
                     {
                         .run_on_ui = [&loop](std::function<void()> task) { loop.post(std::move(task)); },
                         .run_on_worker = [&workers](std::function<void()> task) { workers->submit(std::move(task)); },
                         .evaluate =
                             [&window](const std::string& script) {
                               // Scripts evaluated before the window exists, or after it is reset,
                               // are dropped.
                               if (window) window->evaluate(script);
                             },
                     },
                     random_token());

  const std::string data_dir = platform::user_data_home() + "/" + std::string(app::kIdentifier);
  const std::string cache_dir = platform::user_cache_home() + "/" + std::string(app::kIdentifier);
  platform::WebviewOptions view_options;
  view_options.title = app::kWindowTitle;
  view_options.width = 1400;
  view_options.height = 900;
  view_options.assets = options.dev_server ? nullptr : &assets;
  view_options.start_url = options.dev_server.value_or("app://localhost/index.html");
  view_options.data_directory = data_dir;
  view_options.cache_directory = cache_dir;
  // The bridge's page script, carrying the token, is handed to the webview before the window is
  // created.
  view_options.bridge_script = bridge.page_script();
  view_options.automation = options.automation;
  if (options.automation) view_options.unattended_download_directory = platform::downloads_directory();
  window = std::make_unique<platform::Webview>(loop, std::move(view_options));
  const auto folder_picker = window->make_folder_picker();
  // The context gets the window's folder picker and the services created at the top. folder_picker
  // itself lives in this function's scope.
  bridge.context().folder_picker = folder_picker.get();
  bridge.context().known_folders = known_folders.get();
  bridge.context().notifier_factory = notifier_factory.get();
  // The workspace an earlier run configured counts as chosen for the set-up commands;
  // it is read now, before the page could rewrite the file.
  if (auto configured = commands::read_configured_workspace(bridge.context())) {
    state.set_configured_workspace(*configured);
  }

  // Page messages, document replacement and close requests are wired to the bridge and the state.
  // The bridge is captured by reference, and the explicit window.reset() below destroys the window
  // before the bridge.
  window->on_message([&bridge](const std::string& message) { bridge.handle_message(message); });
  window->on_page_replaced([&bridge] { bridge.page_replaced(); });
  window->on_close_requested([&state] { app::on_window_close_requested(state); });
  if (options.automation) {
    // A test run must not start the desktop's browser; the log line of the policy
    // records the request instead.
    window->on_open_external([](const std::string&) {});
  }
  g_unix_signal_add(SIGINT, quit_on_signal, &loop);
  g_unix_signal_add(SIGTERM, quit_on_signal, &loop);
  window->show();

  // The setup hook receives the command-line arguments and the bridge. What it returns is kept for
  // the loop's lifetime and released first on shutdown.
  auto hand_over = app::run_setup_hook(options.args, bridge);
  loop.run();

  // Teardown order is the setup hand-over, then the workers, then the window, all before the
  // bridge and state leave scope.
  hand_over.reset();
  workers.reset();  // no command may outlive the bridge it answers through
  window.reset();
  (void)updater;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Option errors print the message and usage and exit with 2. Help and version exit before any
  // assets are built.
  log::install_from_environment();
  const std::vector<std::string> args(argv, argv + argc);
  const auto options = app::parse_options(args, std::getenv("QUORVEL_DEV_SERVER"));
  if (!options.ok()) {
    std::fprintf(stderr, "quorvel: %s\n\n%s", options.error().c_str(), app::usage_text().c_str());
    return 2;
  }
  switch (options.value().mode) {
    case app::Options::Mode::help:
      std::fputs(app::usage_text().c_str(), stdout);
      return 0;
    case app::Options::Mode::version:
      std::printf("Quorvel %s\n", std::string(app::kVersion).c_str());
      return 0;
    default:
      break;
  }
  // One asset provider, with the embedded interface and the policy built from csp_hosts, serves
  // both modes.
  const platform::AssetProvider assets(platform::embedded_interface(),
                                       platform::build_content_security_policy(csp_hosts()));
  if (options.value().mode == app::Options::Mode::serve) return serve(options.value(), assets);
  return open_window(options.value(), assets);
}
