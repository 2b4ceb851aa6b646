// When the engine cannot start a process of its own it ends the program with
// a fatal log message, and the window would vanish without a word. The
// program catches that one message, says so on standard error, and replaces
// itself with a small window of its own, without the engine: the launcher's
// "Something went wrong" text and a Try again that starts the program anew.
#pragma once

#include <string>
#include <vector>

#include "settings/settings.hpp"

namespace brivane::gtk {

// Before anything of the engine exists. `program` is argv[0], `given` the
// rest of the arguments as the person gave them. Every other log message is
// written as GLib would write it.
void catch_engine_start_failure(std::string program, std::vector<std::string> given);

// The error screen's own run, instead of the program's: the window, and on
// Try again the program started anew in this process, with `start_again` as
// its arguments. It is the one instance meanwhile, as the program is. Returns
// the exit code when the window is closed.
int show_engine_failure_screen(const Settings& settings, std::string program,
                               std::vector<std::string> start_again);

}  // namespace brivane::gtk
