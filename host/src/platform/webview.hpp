#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/app.hpp"
#include "platform/assets.hpp"
#include "platform/folder_picker.hpp"

namespace quorvel::platform {

// WebviewOptions configure the one window and its page.
struct WebviewOptions {
  std::string title;
  int width = 1400;  // inner size, logical pixels
  int height = 900;
  // The embedded interface is served from `scheme`://`host`/ (an origin with a host,
  // so storage, modules and workers behave as on the web). Null when the page
  // comes from a development server.
  const AssetProvider* assets = nullptr;
  std::string scheme = "app";
  std::string host = "localhost";
  // The first page. Navigation of the window never leaves this page's origin.
  std::string start_url;
  // Where the page's storage (IndexedDB, local storage) and caches persist.
  std::string data_directory;
  std::string cache_directory;
  // Installed at document start in the top frame, before any page script.
  std::string bridge_script;
  // Lets WebKitGTK's WebDriver drive this window.
  bool automation = false;
  // Saves downloads to this folder without asking (no one is there to answer a
  // dialog during automation). Empty: ask with a save dialog.
  std::string unattended_download_directory;
};

// Webview is the application window with its web page. Every method, and every
// callback, runs on the main thread.
class Webview {
 public:
  struct impl;

  Webview(App& app, WebviewOptions options);
  ~Webview();
  Webview(const Webview&) = delete;
  Webview& operator=(const Webview&) = delete;

  // on_message receives the texts the bridge script posts. Only messages that
  // arrive while the window shows a page of the start URL's origin are passed on.
  void on_message(std::function<void(const std::string&)> handler);
  // on_page_replaced runs when a new document is committed in the window.
  void on_page_replaced(std::function<void()> handler);
  // on_close_requested runs when the user (or the automation session) closes the
  // window, before it goes away; the app quits after it.
  void on_close_requested(std::function<void()> handler);
  // on_open_external opens a web link the page asked for outside the window (the
  // system browser by default).
  void on_open_external(std::function<void(const std::string& uri)> handler);

  // evaluate runs a script in the page's main frame; its result is dropped.
  void evaluate(const std::string& script);
  void navigate(const std::string& url);
  void set_title(const std::string& title);
  std::string url() const;
  // show presents the window and loads the start URL.
  void show();
  void close();

  // make_folder_picker answers the system's folder dialog, modal for this window.
  std::unique_ptr<FolderPicker> make_folder_picker();

 private:
  std::unique_ptr<impl> m_impl;
};

// open_in_system_browser asks the desktop to open `uri` with its default handler.
void open_in_system_browser(const std::string& uri);

}  // namespace quorvel::platform
