// A bare WebKitGTK window: the least a program can do to show the launcher
// page from a custom-scheme origin. The startup benchmark runs it beside the
// program to see what the program's own work costs.
//
//   bench_bare_window PAGE_FILE
//
// Serves PAGE_FILE as brivane://localhost/index.html and prints
// "load-finished <unix ms>" once the page has loaded.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace {

std::string g_page;

long long now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void serve(WebKitURISchemeRequest* request, gpointer) {
    GInputStream* stream =
        g_memory_input_stream_new_from_data(g_page.data(), static_cast<gssize>(g_page.size()), nullptr);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(g_page.size()), "text/html");
    g_object_unref(stream);
}

void on_load(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    static bool reported = false;
    if (event != WEBKIT_LOAD_FINISHED || reported) return;
    reported = true;
    std::printf("load-finished %lld\n", now_ms());
    std::fflush(stdout);
}

void activate(GApplication* app, gpointer) {
    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(context, "brivane", serve, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "brivane");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "brivane");

    GtkWidget* window = gtk_application_window_new(GTK_APPLICATION(app));
    gtk_window_set_title(GTK_WINDOW(window), "Bare");
    gtk_window_set_default_size(GTK_WINDOW(window), 1220, 820);
    GtkWidget* view = webkit_web_view_new();
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load), nullptr);
    gtk_window_set_child(GTK_WINDOW(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "brivane://localhost/index.html");
    gtk_window_present(GTK_WINDOW(window));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_bare_window PAGE_FILE\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    std::ostringstream text;
    text << in.rdbuf();
    g_page = text.str();

    GtkApplication* app = gtk_application_new("ai.brivane.bench.bare", G_APPLICATION_NON_UNIQUE);
    g_signal_connect(app, "activate", G_CALLBACK(activate), nullptr);
    const int status = g_application_run(G_APPLICATION(app), 0, nullptr);
    g_object_unref(app);
    return status;
}
