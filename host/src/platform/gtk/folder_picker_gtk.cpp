#include "platform/gtk/folder_picker_gtk.hpp"

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <string>

namespace quorvel::platform::gtk {
namespace {

using Answer = std::optional<std::filesystem::path>;

using Dialog = FolderPicker::Dialog;

// One pending dialog: created by the waiting thread, answered on the main thread.
struct Request {
  std::string title;
  GWeakRef* parent = nullptr;
  Dialog dialog = Dialog::kOpenFolder;
  std::optional<std::filesystem::path> suggested;  // nothing: start in the home folder
  std::promise<Answer> answer;
};

// propose shows the suggested place: its folder, and its name selected (an
// existing file or folder) or typed in (a file to save).
void propose(GtkFileChooser* chooser, const Request& request) {
  std::error_code ec;
  const std::filesystem::path& suggested = *request.suggested;
  const std::filesystem::path folder = suggested.parent_path();
  const bool folder_exists = !folder.empty() && std::filesystem::is_directory(folder, ec);
  gtk_file_chooser_set_current_folder(chooser, folder_exists ? folder.c_str() : g_get_home_dir());
  if (request.dialog == Dialog::kSaveFile) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_name(chooser, suggested.filename().c_str());
  } else if (std::filesystem::exists(suggested, ec)) {
    gtk_file_chooser_set_filename(chooser, suggested.c_str());
  }
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* request = static_cast<Request*>(data);
  Answer answer;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog))) {
      // A location without a local path (a remote mount) cannot be a workspace and
      // counts as no choice.
      if (gchar* path = g_file_get_path(file)) {
        answer = std::filesystem::path(path);
        g_free(path);
      }
      g_object_unref(file);
    }
  }
  request->answer.set_value(std::move(answer));
  delete request;
  g_object_unref(dialog);
}

// Runs on the GTK main thread.
gboolean show_dialog(gpointer data) {
  auto* request = static_cast<Request*>(data);
  GtkWindow* parent = request->parent != nullptr ? GTK_WINDOW(g_weak_ref_get(request->parent)) : nullptr;
  const GtkFileChooserAction action = request->dialog == Dialog::kOpenFile   ? GTK_FILE_CHOOSER_ACTION_OPEN
                                      : request->dialog == Dialog::kSaveFile ? GTK_FILE_CHOOSER_ACTION_SAVE
                                                                             : GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
  const char* accept = request->dialog == Dialog::kOpenFile   ? "_Open"
                       : request->dialog == Dialog::kSaveFile ? "_Save"
                                                              : "_Select";
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(request->title.c_str(), parent, action, accept, "_Cancel");
  if (parent != nullptr) g_object_unref(parent);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  if (request->suggested) {
    propose(GTK_FILE_CHOOSER(dialog), *request);
  } else {
    // Without a starting folder GTK's own chooser opens on "Recent", where a typed
    // path is not taken as a folder.
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), g_get_home_dir());
  }
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), request);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  return G_SOURCE_REMOVE;
}

class GtkFolderPicker final : public FolderPicker {
 public:
  explicit GtkFolderPicker(GtkWindow* parent) { g_weak_ref_init(&m_parent, parent); }
  ~GtkFolderPicker() override { g_weak_ref_clear(&m_parent); }
  GtkFolderPicker(const GtkFolderPicker&) = delete;
  GtkFolderPicker& operator=(const GtkFolderPicker&) = delete;

  Answer pick_folder(const std::string& title) override {
    return run(new Request{title, &m_parent, Dialog::kOpenFolder, std::nullopt, {}});
  }

  Answer pick(Dialog dialog, const std::string& title, const std::filesystem::path& suggested) override {
    return run(new Request{title, &m_parent, dialog, suggested, {}});
  }

 private:
  // run shows the dialog of `request` (which it hands to the main loop) and waits.
  Answer run(Request* request) {
    std::future<Answer> answer = request->answer.get_future();
    if (g_main_context_is_owner(g_main_context_default())) {
      // Called on the main thread itself: waiting here would block the dialog's
      // own loop, so run a nested loop until it answers.
      show_dialog(request);
      while (answer.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        g_main_context_iteration(nullptr, TRUE);
      }
      return answer.get();
    }
    g_main_context_invoke(nullptr, show_dialog, request);
    return answer.get();
  }

  GWeakRef m_parent;
};

}  // namespace

std::unique_ptr<FolderPicker> make_gtk_folder_picker(GtkWindow* parent) {
  return std::make_unique<GtkFolderPicker>(parent);
}

}  // namespace quorvel::platform::gtk
