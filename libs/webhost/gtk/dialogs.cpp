/*
 * Shows GTK file choosers and message boxes without waiting for the answer. Each dialog is built
 * from the request, connected to a response handler and shown; the function then returns, and the
 * main loop later delivers the answer to the caller's callback. The callback travels in a heap
 * object that the handler frees together with the dialog. The request is read only while the
 * dialog is being built.
 */
#include <fmt/format.h>

#include "base/paths.hpp"
#include "host.hpp"

namespace webhost::gtk {

namespace {

// Carries the callback through GTK's untyped data pointer. The response handler owns it and
// deletes it after the call, so a dialog must answer only once.
struct Pending {
  std::function<void(std::optional<std::filesystem::path>)> done;
};

void responded(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  std::optional<std::filesystem::path> chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    // The name is null when the choice has no local path, and the answer is then the same as a
    // cancel. GTK hands over the string, hence the g_free.
    if (char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      chosen = base::to_path(name);
      g_free(name);
    }
  }
  pending->done(std::move(chosen));
  delete pending;
  // Gives up the reference held since the dialog was created. A native dialog is not a widget, so
  // it is unreferenced where the message box is destroyed.
  g_object_unref(dialog);
}

GtkFileChooserAction action_for(base::DialogKind kind) {
  switch (kind) {
    case base::DialogKind::open_file:
      return GTK_FILE_CHOOSER_ACTION_OPEN;
    case base::DialogKind::open_folder:
      return GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
    case base::DialogKind::save_file:
      return GTK_FILE_CHOOSER_ACTION_SAVE;
    default:
      return GTK_FILE_CHOOSER_ACTION_OPEN;
  }
}

void message_responded(GtkDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  // A message has no path to return: an empty path means OK, and nullopt means Cancel or a closed
  // box.
  pending->done(response == GTK_RESPONSE_OK ? std::optional(std::filesystem::path()) : std::nullopt);
  delete pending;
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void show_message(GtkWindow* parent, const base::DialogRequest& request,
                  std::function<void(std::optional<std::filesystem::path>)> done) {
  const bool question = request.kind == base::DialogKind::question;
  // The text goes through "%s" because GTK expects a format here; a message such as "100% done"
  // must appear as written.
  auto* dialog = gtk_message_dialog_new(parent, parent ? GTK_DIALOG_MODAL : GtkDialogFlags{},
                                        question ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
                                        question ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s", request.text.c_str());
  if (!request.title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), request.title.c_str());
  g_signal_connect(dialog, "response", G_CALLBACK(message_responded), new Pending{std::move(done)});
  gtk_widget_show(dialog);
}

}  // namespace

void show_file_dialog(GtkWindow* parent, const base::DialogRequest& request,
                      std::function<void(std::optional<std::filesystem::path>)> done) {
  if (request.kind == base::DialogKind::message || request.kind == base::DialogKind::question)
    return show_message(parent, request, std::move(done));
  const bool saving = request.kind == base::DialogKind::save_file;
  auto* dialog = gtk_file_chooser_native_new(request.title.c_str(), parent, action_for(request.kind),
                                             saving ? "_Сохранить" : "_Выбрать", "_Отмена");
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  // A folder is picked among folders; the list of recent files that GTK opens with has none. A file
  // is saved in the home folder unless the user goes elsewhere: GTK would offer the working folder,
  // which for a program started from its menu entry is the program's own.
  if (request.kind != base::DialogKind::open_file) gtk_file_chooser_set_current_folder(chooser, g_get_home_dir());
  if (saving) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (!request.default_name.empty()) gtk_file_chooser_set_current_name(chooser, request.default_name.c_str());
  }
  for (const auto& filter : request.filters) {
    auto* patterns = gtk_file_filter_new();
    gtk_file_filter_set_name(patterns, filter.name.c_str());
    // Extensions come without the dot: "png" becomes the pattern "*.png".
    for (const auto& extension : filter.extensions)
      gtk_file_filter_add_pattern(patterns, fmt::format("*.{}", extension).c_str());
    // The chooser takes over the new filter's floating reference, so it is not released here.
    gtk_file_chooser_add_filter(chooser, patterns);
  }
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), parent != nullptr);
  g_signal_connect(dialog, "response", G_CALLBACK(responded), new Pending{std::move(done)});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace webhost::gtk
