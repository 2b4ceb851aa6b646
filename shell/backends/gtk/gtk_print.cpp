#include "gtk_print.hpp"

#include <gtk/gtk.h>

namespace brivane::gtk {
namespace {

constexpr const char* kSettingsKey = "brivane-print-settings";
// Set from the request until its dialog has closed: one dialog at a time.
constexpr const char* kAskedKey = "brivane-print-asked";

void on_finished(WebKitPrintOperation* operation, gpointer) { g_object_unref(operation); }

void on_failed(WebKitPrintOperation*, GError* error, gpointer) {
    g_printerr("printing failed: %s\n", error ? error->message : "unknown error");
}

gboolean run_dialog(gpointer data) {
    auto* view = static_cast<WebKitWebView*>(data);
    auto* window = GTK_WINDOW(gtk_widget_get_root(GTK_WIDGET(view)));
    WebKitPrintOperation* operation = webkit_print_operation_new(view);
    if (auto* last = static_cast<GtkPrintSettings*>(g_object_get_data(G_OBJECT(view), kSettingsKey)))
        webkit_print_operation_set_print_settings(operation, last);
    g_signal_connect(operation, "failed", G_CALLBACK(on_failed), nullptr);
    // The dialog runs until the person prints or cancels; printing then goes
    // on in the background and "finished" releases the operation.
    const WebKitPrintOperationResponse response = webkit_print_operation_run_dialog(operation, window);
    if (response == WEBKIT_PRINT_OPERATION_RESPONSE_PRINT) {
        g_object_set_data_full(G_OBJECT(view), kSettingsKey,
                               g_object_ref(webkit_print_operation_get_print_settings(operation)),
                               g_object_unref);
        g_signal_connect(operation, "finished", G_CALLBACK(on_finished), nullptr);
    } else {
        g_object_unref(operation);
    }
    g_object_set_data(G_OBJECT(view), kAskedKey, nullptr);
    return G_SOURCE_REMOVE;
}

}  // namespace

void print_page(WebKitWebView* view) {
    // A second Ctrl+P while the dialog is up would open a second dialog
    // inside the first one's loop.
    if (g_object_get_data(G_OBJECT(view), kAskedKey)) return;
    g_object_set_data(G_OBJECT(view), kAskedKey, GINT_TO_POINTER(1));
    // Not inside the key or menu event that asked: the dialog runs a loop of
    // its own until it closes.
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, run_dialog, g_object_ref(view), g_object_unref);
}

}  // namespace brivane::gtk
