// Brivane Desktop on Linux: the GTK 4 + WebKitGTK backend wired to the core.
#include "gtk_backend.hpp"
#include "gtk_engine_tuning.hpp"
#include "gtk_recovery.hpp"
#include "app/app.hpp"
#include "posix_process.hpp"
#include "settings/settings.hpp"

int main(int argc, char** argv) {
    brivane::gtk::GtkBackend backend(brivane::settings().identifier);
    brivane::gtk::prepare_engine_environment(backend);
    brivane::gtk::prepare_toolkit_renderer();
    brivane::gtk::PosixProcess process(argc, argv);
    return brivane::run_application(backend, process);
}
