// Brivane Desktop on Linux: the GTK 4 + WebKitGTK backend wired to the core.
#include "gtk_backend.hpp"
#include "posix_process.hpp"
#include "settings/settings.hpp"

#if __has_include("lib/app.hpp")
#include "lib/app.hpp"

int main(int argc, char** argv) {
    brivane::gtk::GtkBackend backend(brivane::settings().identifier);
    brivane::gtk::PosixProcess process(argc, argv);
    return brivane::run_application(backend, process);
}
#else
#include <cstdio>

// Until start-up lands: the window from the settings with a placeholder page.
int main(int argc, char** argv) {
    brivane::gtk::GtkBackend backend(brivane::settings().identifier);
    brivane::gtk::PosixProcess process(argc, argv);
    backend.set_local_handler([](const std::string&) {
        return brivane::platform::Response{
            200, {{"Content-Type", "text/html"}}, "<!doctype html><title>Brivane</title>"};
    });
    const int code = backend.run([&]() -> brivane::Result<void> {
        for (const auto& window : brivane::settings().windows) {
            auto created = backend.create_window(window);
            if (!created) return brivane::fail(created.error());
        }
        return {};
    });
    if (code == 101) std::fprintf(stderr, "Failed to setup app\n");
    return code;
}
#endif
