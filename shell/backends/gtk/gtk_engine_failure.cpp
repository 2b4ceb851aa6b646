#include "gtk_engine_failure.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include <gtk/gtk.h>

#include "engine/engine_failure.hpp"
#include "gtk_color_scheme.hpp"
#include "gtk_desktop_app.hpp"
#include "util/diagnostics.hpp"

namespace brivane::gtk {
namespace {

// Nothing this process opened goes on into the next image: the engine's
// sockets and files, the bus connection. Standard input, output and error
// stay. What the system cannot mark at once is marked one by one.
void close_on_exec_from_3() {
#ifdef CLOSE_RANGE_CLOEXEC
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
#endif
    DIR* fds = opendir("/proc/self/fd");
    if (!fds) return;
    const int own = dirfd(fds);
    while (const dirent* entry = readdir(fds)) {
        const int fd = std::atoi(entry->d_name);
        if (fd < 3 || fd == own) continue;
        const int flags = fcntl(fd, F_GETFD);
        if (flags >= 0) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
    closedir(fds);
}

// The program's own file by its name, so the process keeps its name in
// process lists; the running file itself when that name is gone.
std::string own_file() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "/proc/self/exe";
    const std::string file(path, static_cast<std::size_t>(length));
    if (file.ends_with(" (deleted)") || access(file.c_str(), X_OK) != 0) return "/proc/self/exe";
    return file;
}

// Replaces this process with the program's own file and `arguments`. Comes
// back only when that fails, with the reason.
std::string run_program_again(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::fflush(nullptr);
    close_on_exec_from_3();
    execv(own_file().c_str(), argv.data());
    return std::strerror(errno);
}

struct Road {
    std::string program;
    std::vector<std::string> screen_arguments;
};
std::optional<Road> road;

GLogWriterOutput write_log(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
    std::optional<std::string_view> domain;
    std::string_view message;
    for (gsize i = 0; i < count; ++i) {
        const auto* value = static_cast<const char*>(fields[i].value);
        if (!value) continue;
        const std::string_view text =
            fields[i].length < 0 ? std::string_view(value)
                                 : std::string_view(value, static_cast<std::size_t>(fields[i].length));
        if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0) domain = text;
        if (std::strcmp(fields[i].key, "MESSAGE") == 0) message = text;
    }
    if (!road || !engine::is_process_start_failure((level & G_LOG_LEVEL_ERROR) != 0, domain, message)) {
        return g_log_writer_default(level, fields, count, nullptr);
    }
    // One thread replaces the process; another one reporting the same
    // failure meanwhile waits for that.
    static std::atomic_flag taken;
    if (taken.test_and_set()) {
        while (true) pause();
    }
    write_error_line(engine::process_start_failure_line(message));
    // The next image asks for the bus name anew; let it go first, so that it
    // is the one instance and not handed over to this dying one.
    if (GApplication* app = g_application_get_default()) release_application_name(app);
    const std::string reason = run_program_again(road->program, road->screen_arguments);
    write_error_line("cannot show the error screen: " + reason);
    // GLib ends the program after this, as it would have.
    return g_log_writer_default(level, fields, count, nullptr);
}

constexpr const char* kStyle = R"css(
window.engine-failure { background-color: #f5f2ea; color: #1b1b18; }
window.engine-failure .word { font-size: 30px; font-weight: 700; letter-spacing: -1px; }
window.engine-failure .status { color: #747168; font-size: 13px; margin-top: 22px; }
window.engine-failure button.retry {
  min-height: 40px; padding: 0 17px; margin-top: 24px; border-radius: 10px;
  border: 1px solid #1b1b18; background: #1b1b18; color: #fffdf7; font-size: 13px; font-weight: 680;
  box-shadow: none; background-image: none;
}
window.engine-failure button.retry:hover { background: #33332e; }
window.engine-failure.dark { background-color: #1b1b18; color: #f4f0e5; }
window.engine-failure.dark .status { color: #a9a397; }
window.engine-failure.dark button.retry { border-color: #f4f0e5; background: #f4f0e5; color: #1b1b18; }
window.engine-failure.dark button.retry:hover { background: #ffffff; }
)css";

// The engine's processes from before the screen are still this process's
// children; their connection to it is gone, so they end, and are reaped
// here as they do rather than left behind.
void reap_children_from_before() {
    const pid_t self = getpid();
    DIR* proc = opendir("/proc");
    if (!proc) return;
    while (const dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0') continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
        FILE* stat = std::fopen(path, "r");
        if (!stat) continue;
        char line[512] = {};
        const bool read = std::fgets(line, sizeof line, stat) != nullptr;
        std::fclose(stat);
        // "pid (name) state ppid ...": the name may hold anything but ends
        // at the last parenthesis.
        const char* after = read ? std::strrchr(line, ')') : nullptr;
        char state = 0;
        long parent = 0;
        if (!after || std::sscanf(after + 1, " %c %ld", &state, &parent) != 2 || parent != self) continue;
        g_child_watch_add(
            static_cast<GPid>(pid), [](GPid child, gint, gpointer) { g_spawn_close_pid(child); }, nullptr);
    }
    closedir(proc);
}

struct Screen {
    Settings settings;
    std::string program;
    std::vector<std::string> start_again;
    GtkWidget* window = nullptr;
};

void on_try_again(GtkButton*, gpointer data) {
    auto* screen = static_cast<Screen*>(data);
    // The program anew, as the person first started it: it asks for the bus
    // name, so this window lets it go first.
    release_application_name(G_APPLICATION(gtk_window_get_application(GTK_WINDOW(screen->window))));
    const std::string reason = run_program_again(screen->program, screen->start_again);
    // The window stays: closing it ends the program, a click tries again.
    write_error_line("cannot start the program again: " + reason);
}

void on_activate(GApplication* app, gpointer data) {
    auto* screen = static_cast<Screen*>(data);
    if (screen->window) {
        // Another start of the program handed itself over to this screen.
        gtk_window_present(GTK_WINDOW(screen->window));
        return;
    }
    const auto& windows = screen->settings.windows;
    const WindowSettings* main = windows.empty() ? nullptr : &windows.front();
    // The texts in the language the launcher page would show them in: the
    // engine takes the page's language from the C library's locale.
    const engine::ErrorScreenTexts& texts = engine::error_screen_texts_for(std::setlocale(LC_CTYPE, nullptr));

    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, kStyle, -1);
    gtk_style_context_add_provider_for_display(gdk_display_get_default(), GTK_STYLE_PROVIDER(css),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);

    GtkWidget* window = gtk_application_window_new(GTK_APPLICATION(app));
    screen->window = window;
    gtk_widget_add_css_class(window, "engine-failure");
    // Light or dark as the launcher's own "Something went wrong" screen.
    if (desktop_color_scheme() == look::ColorScheme::Dark) gtk_widget_add_css_class(window, "dark");
    const std::string& title = main ? main->title : screen->settings.product_name;
    gtk_window_set_title(GTK_WINDOW(window), title.c_str());
    if (main) {
        gtk_window_set_default_size(GTK_WINDOW(window), static_cast<int>(main->width),
                                    static_cast<int>(main->height));
    }

    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_set_halign(column, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(column, GTK_ALIGN_CENTER);
    gtk_widget_set_size_request(column, 420, -1);
    GtkWidget* word = gtk_label_new(screen->settings.product_name.c_str());
    gtk_widget_add_css_class(word, "word");
    const std::string wrong(texts.wrong);
    GtkWidget* status = gtk_label_new(wrong.c_str());
    gtk_label_set_wrap(GTK_LABEL(status), TRUE);
    gtk_label_set_justify(GTK_LABEL(status), GTK_JUSTIFY_CENTER);
    gtk_label_set_max_width_chars(GTK_LABEL(status), 60);
    gtk_widget_add_css_class(status, "status");
    const std::string retry(texts.retry);
    GtkWidget* button = gtk_button_new_with_label(retry.c_str());
    gtk_widget_add_css_class(button, "retry");
    gtk_widget_set_halign(button, GTK_ALIGN_CENTER);
    g_signal_connect(button, "clicked", G_CALLBACK(on_try_again), screen);
    gtk_box_append(GTK_BOX(column), word);
    gtk_box_append(GTK_BOX(column), status);
    gtk_box_append(GTK_BOX(column), button);
    gtk_window_set_child(GTK_WINDOW(window), column);
    gtk_window_set_default_widget(GTK_WINDOW(window), button);
    gtk_window_present(GTK_WINDOW(window));
    gtk_widget_grab_focus(button);
}

}  // namespace

void catch_engine_start_failure(std::string program, std::vector<std::string> given) {
    road.emplace(Road{std::move(program), engine::error_screen_arguments(given)});
    g_log_set_writer_func(write_log, nullptr, nullptr);
}

int show_engine_failure_screen(const Settings& settings, std::string program,
                               std::vector<std::string> start_again) {
    name_program(settings.identifier);
    if (!gtk_init_check()) {
        std::fprintf(stderr, "cannot open a display for the window\n");
        return kFatalExitCode;
    }
    name_display(settings.identifier);
    reap_children_from_before();
    Screen screen{settings, std::move(program), std::move(start_again)};
    GtkApplication* app = gtk_application_new(settings.identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS);
    g_signal_connect(app, "activate", G_CALLBACK(on_activate), &screen);
    const int status = g_application_run(G_APPLICATION(app), 0, nullptr);
    g_object_unref(app);
    return status;
}

}  // namespace brivane::gtk
