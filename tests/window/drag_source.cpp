// pellisar-drag-source: a small window that offers one file for dragging, the way a file manager
// does, so that a window test can drop a real file onto the launcher. The test moves the pointer
// through the X server; the window manager and the browser view see an ordinary drag and drop.
//
//   pellisar-drag-source FILE
//
// Says on its standard error when a drag ends without a drop, which tells a failing test why.

#include <gtk/gtk.h>

#include <cstdio>

namespace {

void give_file(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer uri) {
  gchar* uris[] = {static_cast<gchar*>(uri), nullptr};
  gtk_selection_data_set_uris(data, uris);
}

gboolean failed(GtkWidget*, GdkDragContext*, GtkDragResult result, gpointer) {
  std::fprintf(stderr, "the drag ended without a drop (GtkDragResult %d)\n", static_cast<int>(result));
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(argv[1], nullptr, &error);
  if (!uri) {
    std::fprintf(stderr, "%s\n", error->message);
    return 2;
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Drag source");
  gtk_window_set_default_size(GTK_WINDOW(window), 160, 80);
  GtkWidget* source = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(source), gtk_label_new(argv[1]));
  gtk_container_add(GTK_CONTAINER(window), source);

  GtkTargetEntry target = {const_cast<gchar*>("text/uri-list"), 0, 0};
  gtk_drag_source_set(source, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
  g_signal_connect(source, "drag-data-get", G_CALLBACK(give_file), uri);
  g_signal_connect(source, "drag-failed", G_CALLBACK(failed), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
