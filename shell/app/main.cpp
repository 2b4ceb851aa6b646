// Brivane Desktop on Linux: the GTK 4 + WebKitGTK backend wired to the core.
#include <string>
#include <vector>

#include "engine/engine_failure.hpp"
#include "gtk_backend.hpp"
#include "gtk_engine_failure.hpp"
#include "gtk_engine_tuning.hpp"
#include "gtk_recovery.hpp"
#include "app/app.hpp"
#include "posix_process.hpp"
#include "settings/settings.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string> given(argv + 1, argv + argc);
    // The name a screen reader and the desktop say for the program; without
    // it they say the application identifier.
    g_set_application_name(brivane::settings().product_name.c_str());
    // The program replaced itself with its error screen: the engine could
    // not start one of its processes.
    if (auto again = brivane::engine::arguments_to_start_again(given)) {
        return brivane::gtk::show_engine_failure_screen(brivane::settings(), argv[0], std::move(*again));
    }
    brivane::gtk::catch_engine_start_failure(argv[0], given);
    brivane::gtk::GtkBackend backend(brivane::settings().identifier);
    brivane::gtk::prepare_engine_environment(backend);
    brivane::gtk::prepare_toolkit_renderer();
    brivane::gtk::PosixProcess process(argc, argv);
    return brivane::run_application(backend, process);
}
