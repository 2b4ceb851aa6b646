// brivane_check_update and brivane_install_update as the command handler runs
// them: on a worker thread, with the application handle, answering the
// reply's JSON text ("\"1.2.0\"" or null; true or false) or a failure text.
#pragma once

#include <string>

#include "util/result.hpp"

namespace brivane {
class App;
}

namespace brivane::updater {

Result<std::string> check_update_command(App& app);
Result<std::string> install_update_command(App& app);

}  // namespace brivane::updater
