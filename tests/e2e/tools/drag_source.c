/* A real drag source for the whole-program tests, as a file manager would be:
 *   drag_source FILE
 * shows a window titled "drag source" filled with one label; pressing on it
 * and moving starts a drag that carries FILE as a file list (text/uri-list).
 * It ends when its window is closed or after two minutes. */
#include <gtk/gtk.h>

static GdkContentProvider *prepare(GtkDragSource *source, double x, double y, gpointer file) {
  (void)source; (void)x; (void)y;
  GSList *files = g_slist_prepend(NULL, file);
  GdkFileList *list = gdk_file_list_new_from_list(files);
  g_slist_free(files);
  GdkContentProvider *provider = gdk_content_provider_new_typed(GDK_TYPE_FILE_LIST, list);
  g_boxed_free(GDK_TYPE_FILE_LIST, list);
  return provider;
}

static gboolean give_up(gpointer loop) {
  g_main_loop_quit(loop);
  return G_SOURCE_REMOVE;
}

static void on_destroy(GtkWidget *window, gpointer loop) {
  (void)window;
  g_main_loop_quit(loop);
}

int main(int argc, char **argv) {
  if (argc != 2) {
    g_printerr("usage: %s FILE\n", argv[0]);
    return 2;
  }
  gtk_init();
  GMainLoop *loop = g_main_loop_new(NULL, FALSE);
  GFile *file = g_file_new_for_commandline_arg(argv[1]);

  GtkWidget *window = gtk_window_new();
  gtk_window_set_title(GTK_WINDOW(window), "drag source");
  gtk_window_set_default_size(GTK_WINDOW(window), 200, 120);
  GtkWidget *label = gtk_label_new("drag me");
  GtkDragSource *source = gtk_drag_source_new();
  gtk_drag_source_set_actions(source, GDK_ACTION_COPY);
  g_signal_connect(source, "prepare", G_CALLBACK(prepare), file);
  gtk_widget_add_controller(label, GTK_EVENT_CONTROLLER(source));
  gtk_window_set_child(GTK_WINDOW(window), label);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), loop);
  g_timeout_add_seconds(120, give_up, loop);
  gtk_window_present(GTK_WINDOW(window));
  g_print("ready\n");
  g_main_loop_run(loop);
  g_object_unref(file);
  return 0;
}
