#include "gtk_file_drop.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "gtk_webview.hpp"
#include "backends/gtk/file_drop.js.hpp"

namespace brivane::gtk {
namespace {

// One view's drop state, owned by the view.
struct FileDrop {
    std::function<bool(const platform::FileDropRequest&)> accept;
    std::function<std::vector<platform::DroppedFile>(const std::vector<std::string>&)> read;
    // The drag over the page now and the local files it carries, once known.
    GdkDrop* drop = nullptr;
    GCancellable* listing = nullptr;
    std::vector<std::string> paths;
    bool listed = false;
    // A new number for each document the view commits.
    std::uint64_t document = 0;

    void forget() {
        if (listing) {
            g_cancellable_cancel(listing);
            g_clear_object(&listing);
        }
        g_clear_object(&drop);
        paths.clear();
        listed = false;
    }
    ~FileDrop() { forget(); }
};

// One taken drop on its way to the page.
struct Delivery {
    std::function<std::vector<platform::DroppedFile>(const std::vector<std::string>&)> read;
    std::vector<std::string> paths;
    std::vector<platform::DroppedFile> files;
    std::uint64_t document = 0;
    std::string page;
    double x = 0, y = 0;
};

constexpr const char* kStateKey = "brivane-file-drop";

std::string page_of(WebKitWebView* view) {
    const char* uri = webkit_web_view_get_uri(view);
    return uri ? uri : "";
}

bool page_takes_files(const FileDrop& state, WebKitWebView* view) {
    return state.accept && state.read && state.accept({page_of(view), false});
}

void on_listed(GObject* source, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    const GValue* value = gdk_drop_read_value_finish(GDK_DROP(source), result, &error);
    if (!value) {
        // Cancelled (a newer drag, or the view went: `data` may be gone) or unreadable.
        g_error_free(error);
        return;
    }
    auto* state = static_cast<FileDrop*>(data);
    if (GDK_DROP(source) != state->drop) return;
    for (GSList* item = gdk_file_list_get_files(static_cast<GdkFileList*>(g_value_get_boxed(value)));
         item; item = item->next) {
        // Only files on this machine: a link from a browser has no path.
        if (char* path = g_file_get_path(G_FILE(item->data))) {
            state->paths.emplace_back(path);
            g_free(path);
        }
    }
    state->listed = true;
}

WebKitWebView* view_of(GtkDropTargetAsync* target) {
    return WEBKIT_WEB_VIEW(gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(target)));
}

gboolean on_accept(GtkDropTargetAsync* target, GdkDrop* drop, gpointer data) {
    auto* state = static_cast<FileDrop*>(data);
    // A drag that started in this program is the engine's own.
    if (gdk_drop_get_drag(drop)) return FALSE;
    if (!gdk_content_formats_contain_gtype(gdk_drop_get_formats(drop), GDK_TYPE_FILE_LIST)) return FALSE;
    if (!page_takes_files(*state, view_of(target))) return FALSE;
    // The list is read while the drag hovers, so that the drop can be
    // claimed or left to the engine at once; the files themselves are read
    // only once they are dropped.
    state->forget();
    state->drop = GDK_DROP(g_object_ref(drop));
    state->listing = g_cancellable_new();
    gdk_drop_read_value_async(drop, GDK_TYPE_FILE_LIST, G_PRIORITY_DEFAULT, state->listing, on_listed, state);
    return TRUE;
}

// Watching only: what the pointer shows over the page stays the engine's
// answer to the page's own dragover handlers.
GdkDragAction on_hover(GtkDropTargetAsync*, GdkDrop*, double, double, gpointer) {
    return static_cast<GdkDragAction>(0);
}

void read_files(GTask* task, gpointer, gpointer data, GCancellable*) {
    auto* delivery = static_cast<Delivery*>(data);
    delivery->files = delivery->read(delivery->paths);
    g_task_return_boolean(task, TRUE);
}

// The file's type as a browser gives it, from the name alone; "" when unknown.
std::string type_of(const std::string& name) {
    gboolean uncertain = FALSE;
    gchar* content = g_content_type_guess(name.c_str(), nullptr, 0, &uncertain);
    gchar* mime = content ? g_content_type_get_mime_type(content) : nullptr;
    std::string type = mime && !uncertain ? mime : "";
    g_free(mime);
    g_free(content);
    return type == "application/octet-stream" ? "" : type;
}

// The engine takes no arrays as arguments, only records of plain values:
// the files go as three records keyed "0", "1", ... and their count.
GVariant* arguments(Delivery& delivery) {
    GVariantBuilder names, types, contents;
    g_variant_builder_init(&names, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_init(&types, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_init(&contents, G_VARIANT_TYPE_VARDICT);
    for (std::size_t i = 0; i < delivery.files.size(); ++i) {
        auto& file = delivery.files[i];
        const std::string key = std::to_string(i);
        gchar* name = g_utf8_make_valid(file.name.c_str(), static_cast<gssize>(file.name.size()));
        g_variant_builder_add(&names, "{sv}", key.c_str(), g_variant_new_take_string(name));
        g_variant_builder_add(&types, "{sv}", key.c_str(), g_variant_new_string(type_of(file.name).c_str()));
        gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(file.bytes.data()), file.bytes.size());
        std::string().swap(file.bytes);  // the encoded copy is all that is needed now
        g_variant_builder_add(&contents, "{sv}", key.c_str(), g_variant_new_take_string(encoded));
    }
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&arguments, "{sv}", "count", g_variant_new_uint32(static_cast<guint32>(delivery.files.size())));
    g_variant_builder_add(&arguments, "{sv}", "names", g_variant_builder_end(&names));
    g_variant_builder_add(&arguments, "{sv}", "types", g_variant_builder_end(&types));
    g_variant_builder_add(&arguments, "{sv}", "contents", g_variant_builder_end(&contents));
    g_variant_builder_add(&arguments, "{sv}", "x", g_variant_new_double(delivery.x));
    g_variant_builder_add(&arguments, "{sv}", "y", g_variant_new_double(delivery.y));
    g_variant_builder_add(&arguments, "{sv}", "page", g_variant_new_string(delivery.page.c_str()));
    return g_variant_builder_end(&arguments);
}

void on_files_read(GObject* source, GAsyncResult* result, gpointer) {
    auto* view = WEBKIT_WEB_VIEW(source);
    auto* delivery = static_cast<Delivery*>(g_task_get_task_data(G_TASK(result)));
    auto* state = static_cast<FileDrop*>(g_object_get_data(G_OBJECT(view), kStateKey));
    // Only to the document the files were dropped on, if it still takes them.
    if (!state || delivery->files.empty() || state->document != delivery->document ||
        page_of(view) != delivery->page || !page_takes_files(*state, view))
        return;
    static const std::string body = "return (" + std::string(kFileDropScript) + ")(count, names, types, contents, x, y, page);";
    webkit_web_view_call_async_javascript_function(view, body.c_str(), static_cast<gssize>(body.size()),
                                                   arguments(*delivery), kShellWorld, nullptr,
                                                   nullptr, nullptr, nullptr);
}

gboolean on_drop(GtkDropTargetAsync* target, GdkDrop* drop, double x, double y, gpointer data) {
    auto* state = static_cast<FileDrop*>(data);
    WebKitWebView* view = view_of(target);
    // Not known yet, or nothing on this machine (a link from a browser):
    // the engine's drop, as for any other drag.
    if (drop != state->drop || !state->listed || state->paths.empty() || !page_takes_files(*state, view)) {
        state->forget();
        return FALSE;
    }
    auto* delivery = new Delivery;
    delivery->read = state->read;
    delivery->paths = std::move(state->paths);
    delivery->document = state->document;
    delivery->page = page_of(view);
    const double zoom = webkit_web_view_get_zoom_level(view);
    delivery->x = zoom > 0 ? x / zoom : x;
    delivery->y = zoom > 0 ? y / zoom : y;
    state->forget();
    gdk_drop_finish(drop, GDK_ACTION_COPY);
    GTask* task = g_task_new(view, nullptr, on_files_read, nullptr);
    g_task_set_task_data(task, delivery, [](gpointer d) { delete static_cast<Delivery*>(d); });
    g_task_run_in_thread(task, read_files);
    g_object_unref(task);
    return TRUE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_COMMITTED) ++static_cast<FileDrop*>(data)->document;
}

}  // namespace

void attach_file_drop(WebKitWebView* view, const platform::PageNeedsHooks& hooks) {
    auto* state = new FileDrop;
    state->accept = hooks.accept_file_drop;
    state->read = hooks.read_dropped_files;
    g_object_set_data_full(G_OBJECT(view), kStateKey, state, [](gpointer d) { delete static_cast<FileDrop*>(d); });
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), state);
    // Ahead of the engine's own drop target on the view: this one sees each
    // drop first and leaves it to the engine unless it takes it.
    GtkDropTargetAsync* target = gtk_drop_target_async_new(nullptr, GDK_ACTION_COPY);
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(target), GTK_PHASE_CAPTURE);
    gtk_event_controller_set_name(GTK_EVENT_CONTROLLER(target), "brivane-file-drop");
    g_signal_connect(target, "accept", G_CALLBACK(on_accept), state);
    g_signal_connect(target, "drag-enter", G_CALLBACK(on_hover), state);
    g_signal_connect(target, "drag-motion", G_CALLBACK(on_hover), state);
    g_signal_connect(target, "drop", G_CALLBACK(on_drop), state);
    gtk_widget_add_controller(GTK_WIDGET(view), GTK_EVENT_CONTROLLER(target));
}

}  // namespace brivane::gtk
