#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "platform/folder_picker.hpp"

namespace quorvel::platform::gtk {

// make_gtk_folder_picker answers the file dialogs of the GTK desktop: a
// GtkFileChooserNative (the desktop portal's dialog where there is one), modal for
// `parent` when it is given. The picker keeps only a weak reference to `parent`.
// Create it on the GTK main thread; `pick_folder` may then be called from any other
// thread while the main loop runs (and `pick` likewise): it shows the dialog on the main thread and
// blocks the caller until the user answers.
std::unique_ptr<FolderPicker> make_gtk_folder_picker(GtkWindow* parent);

}  // namespace quorvel::platform::gtk
