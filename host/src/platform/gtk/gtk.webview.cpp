#include <gio/gio.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <string>

#include "core/log.hpp"
#include "platform/gtk/folder_picker_gtk.hpp"
#include "platform/gtk/gtk.app.hpp"
#include "platform/origin.hpp"
#include "platform/paths.hpp"
#include "platform/webview.hpp"

namespace quorvel::platform {

// The GTK half of Webview. Everything here runs on the main thread.
struct Webview::impl {
  App& app;
  WebviewOptions options;
  std::string origin;  // the only origin the window may show
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  bool closed = false;

  std::function<void(const std::string&)> message_handler;
  std::function<void()> page_replaced_handler;
  std::function<void()> close_handler;
  std::function<void(const std::string&)> open_external = open_in_system_browser;

  impl(App& owner, WebviewOptions opts) : app(owner), options(std::move(opts)) {}
  void build();
  void request_close();
};

namespace {

using impl_t = Webview::impl;

constexpr const char* kMessageHandler = "quorvel";

// Machines without a GPU render through a software GL path that costs start-up
// time and memory for nothing; WebKit's own software rendering is faster there.
bool has_render_node() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    if (entry.path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

void serve_asset(WebKitURISchemeRequest* request, gpointer data) {
  auto* self = static_cast<impl_t*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const auto origin = origin_of(uri == nullptr ? "" : uri);
  // Another host under the same scheme is not the app: answer it as unknown.
  const std::string path = origin == self->origin ? webkit_uri_scheme_request_get_path(request) : "/\x01";
  const AssetResponse response = self->options.assets->serve(path);

  GInputStream* stream =
      g_memory_input_stream_new_from_data(response.body, static_cast<gssize>(response.size), nullptr);
  WebKitURISchemeResponse* reply = webkit_uri_scheme_response_new(stream, static_cast<gint64>(response.size));
  webkit_uri_scheme_response_set_status(reply, response.status, nullptr);
  // Once headers are set, WebKit reads the type from them only.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(reply, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, reply);
  g_object_unref(reply);
  g_object_unref(stream);
}

std::string js_value_text(WebKitJavascriptResult* result) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return {};
  gchar* text = jsc_value_to_string(value);
  std::string out = text;
  g_free(text);
  return out;
}

void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* self = static_cast<impl_t*>(data);
  // The signal carries no origin; the window only ever shows the app's origin, and
  // this check covers the moment between a refused navigation and its cancellation.
  const char* current = webkit_web_view_get_uri(self->view);
  if (current == nullptr || origin_of(current) != self->origin) {
    log::warn(log::kApp, std::string("⚠️ Ignored a bridge message from ") + (current ? current : "no page"));
    return;
  }
  if (self->message_handler) self->message_handler(js_value_text(result));
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  auto* self = static_cast<impl_t*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
      auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
      const std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
      if (!new_window && stays_in_origin(uri, self->origin)) return FALSE;  // WebKit goes ahead
      const bool clicked =
          webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
          webkit_navigation_action_is_user_gesture(action);
      if (is_web_link(uri) && (clicked || new_window)) {
        log::info(log::kApp, "🌐 Opening in the system browser: " + uri);
        self->open_external(uri);
      } else {
        log::warn(log::kApp, "⚠️ Refused navigation to " + uri);
      }
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
        webkit_policy_decision_download(decision);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  return nullptr;  // the app has one window; links that ask for another open outside
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<impl_t*>(data);
  if (event == WEBKIT_LOAD_COMMITTED && self->page_replaced_handler) self->page_replaced_handler();
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
  log::error(log::kApp,
             "❌ The page's process ended (reason " + std::to_string(static_cast<int>(reason)) + "), reloading");
  webkit_web_view_reload(view);
}

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<impl_t*>(data);
  if (!self->closed) {
    self->closed = true;
    if (self->close_handler) self->close_handler();
  }
  return FALSE;  // the close is never held back
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<impl_t*>(data);
  self->window = nullptr;
  self->view = nullptr;
  self->app.quit();
}

void on_view_close(WebKitWebView*, gpointer data) { static_cast<impl_t*>(data)->request_close(); }

// unique_destination answers a free file name in `folder` for `name`:
// "report.md", then "report (1).md", "report (2).md" ...
std::string unique_destination(const std::string& folder, const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path base = fs::path(name).filename();
  const std::string stem = base.stem().string();
  const std::string ext = base.extension().string();
  fs::path candidate = fs::path(folder) / base;
  for (int i = 1; fs::exists(candidate); ++i) {
    std::string numbered = stem;
    numbered.append(" (").append(std::to_string(i)).append(")").append(ext);
    candidate = fs::path(folder) / numbered;
  }
  return candidate.string();
}

void set_download_destination(WebKitDownload* download, const std::string& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (uri == nullptr) {
    webkit_download_cancel(download);
    return;
  }
  log::info(log::kApp, "💾 Saving download to " + path);
  webkit_download_set_destination(download, uri);
  g_free(uri);
}

struct SaveDialog {
  WebKitDownload* download;
  GtkFileChooserNative* chooser;
};

void on_save_dialog_response(GtkNativeDialog*, gint response, gpointer data) {
  auto* dialog = static_cast<SaveDialog*>(data);
  if (response == GTK_RESPONSE_ACCEPT) {
    gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog->chooser));
    // The chooser already asked before replacing an existing file.
    webkit_download_set_allow_overwrite(dialog->download, TRUE);
    set_download_destination(dialog->download, file != nullptr ? file : "");
    g_free(file);
  } else {
    webkit_download_cancel(dialog->download);
  }
  g_object_unref(dialog->chooser);
  g_object_unref(dialog->download);
  delete dialog;
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
  auto* self = static_cast<impl_t*>(data);
  const std::string name = suggested != nullptr && *suggested != '\0' ? suggested : "download";
  if (!self->options.unattended_download_directory.empty()) {
    const std::string folder = self->options.unattended_download_directory;
    g_mkdir_with_parents(folder.c_str(), 0700);
    set_download_destination(download, unique_destination(folder, name));
    return TRUE;
  }
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new("Save File", GTK_WINDOW(self->window),
                                                              GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
  const std::string folder = downloads_directory();
  g_mkdir_with_parents(folder.c_str(), 0700);
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), folder.c_str());
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), name.c_str());
  auto* dialog = new SaveDialog{WEBKIT_DOWNLOAD(g_object_ref(download)), chooser};
  g_signal_connect(chooser, "response", G_CALLBACK(on_save_dialog_response), dialog);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  return TRUE;  // the destination follows when the dialog answers
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), data);
}

WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<impl_t*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "Quorvel");
  webkit_application_info_set_version(info, 1, 0, 6);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), data);
}

}  // namespace

void impl_t::build() {
  WebKitWebsiteDataManager* data_manager =
      webkit_website_data_manager_new("base-data-directory", options.data_directory.c_str(), "base-cache-directory",
                                      options.cache_directory.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data_manager);
  g_object_unref(data_manager);

  if (options.assets != nullptr) {
    webkit_web_context_register_uri_scheme(context, options.scheme.c_str(), serve_asset, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, options.scheme.c_str());
  }
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), this);
  if (options.automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), this);
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  if (!options.bridge_script.empty()) {
    WebKitUserScript* script =
        webkit_user_script_new(options.bridge_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  g_signal_connect(content, (std::string("script-message-received::") + kMessageHandler).c_str(),
                   G_CALLBACK(on_script_message), this);
  webkit_user_content_manager_register_script_message_handler(content, kMessageHandler);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, options.assets == nullptr);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  if (!has_render_node()) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }

  view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                   "settings", settings, "is-controlled-by-automation", options.automation, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  g_object_unref(context);

  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view, "create", G_CALLBACK(on_create), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  g_signal_connect(view, "close", G_CALLBACK(on_view_close), this);

  window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), options.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), options.width, options.height);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete_event), this);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), this);
}

void impl_t::request_close() {
  if (window == nullptr) return;
  on_delete_event(window, nullptr, this);
  gtk_widget_destroy(window);
}

Webview::Webview(App& app, WebviewOptions options) : m_impl(std::make_unique<impl>(app, std::move(options))) {
  m_impl->origin = origin_of(m_impl->options.start_url).value_or("");
  m_impl->build();
}

Webview::~Webview() {
  if (m_impl->window != nullptr) {
    g_signal_handlers_disconnect_by_data(m_impl->window, m_impl.get());
    gtk_widget_destroy(m_impl->window);
  }
}

void Webview::on_message(std::function<void(const std::string&)> handler) {
  m_impl->message_handler = std::move(handler);
}

void Webview::on_page_replaced(std::function<void()> handler) { m_impl->page_replaced_handler = std::move(handler); }

void Webview::on_close_requested(std::function<void()> handler) { m_impl->close_handler = std::move(handler); }

void Webview::on_open_external(std::function<void(const std::string&)> handler) {
  m_impl->open_external = std::move(handler);
}

void Webview::evaluate(const std::string& script) {
  if (m_impl->view == nullptr) return;
  webkit_web_view_evaluate_javascript(m_impl->view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

void Webview::navigate(const std::string& url) {
  if (m_impl->view != nullptr) webkit_web_view_load_uri(m_impl->view, url.c_str());
}

void Webview::set_title(const std::string& title) {
  if (m_impl->window != nullptr) gtk_window_set_title(GTK_WINDOW(m_impl->window), title.c_str());
}

std::string Webview::url() const {
  const char* uri = m_impl->view != nullptr ? webkit_web_view_get_uri(m_impl->view) : nullptr;
  return uri != nullptr ? uri : "";
}

void Webview::show() {
  gtk_widget_show_all(m_impl->window);
  navigate(m_impl->options.start_url);
}

void Webview::close() { m_impl->request_close(); }

std::unique_ptr<FolderPicker> Webview::make_folder_picker() {
  return gtk::make_gtk_folder_picker(m_impl->window != nullptr ? GTK_WINDOW(m_impl->window) : nullptr);
}

void open_in_system_browser(const std::string& uri) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
    log::warn(log::kApp,
              std::string("⚠️ Could not open ") + uri + ": " + (error ? error->message : "unknown error"));
    g_clear_error(&error);
  }
}

}  // namespace quorvel::platform
