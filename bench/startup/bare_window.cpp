// A bare WebKitGTK window: the least a program can do to show a page of the
// service. The startup benchmark runs it beside the program (which shows its
// launcher first) to see what the program's own work costs.
//
//   bench_bare_window URL
//
// A GTK window of the program's page-area size with one webview on the
// engine's defaults, loading URL; prints "load-finished <unix ms>" once the
// page has loaded.
#include <chrono>
#include <cstdio>

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace {

const char* g_url = nullptr;

long long now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void on_load(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    static bool reported = false;
    if (event != WEBKIT_LOAD_FINISHED || reported) return;
    reported = true;
    std::printf("load-finished %lld\n", now_ms());
    std::fflush(stdout);
}

void activate(GApplication* app, gpointer) {
    GtkWidget* window = gtk_application_window_new(GTK_APPLICATION(app));
    gtk_window_set_title(GTK_WINDOW(window), "Bare");
    gtk_window_set_default_size(GTK_WINDOW(window), 1220, 820);
    GtkWidget* view = webkit_web_view_new();
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load), nullptr);
    gtk_window_set_child(GTK_WINDOW(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), g_url);
    gtk_window_present(GTK_WINDOW(window));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_bare_window URL\n");
        return 2;
    }
    g_url = argv[1];
    GtkApplication* app = gtk_application_new("ai.brivane.bench.bare", G_APPLICATION_NON_UNIQUE);
    g_signal_connect(app, "activate", G_CALLBACK(activate), nullptr);
    const int status = g_application_run(G_APPLICATION(app), 0, nullptr);
    g_object_unref(app);
    return status;
}
