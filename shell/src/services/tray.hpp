// The tray service. The program makes no tray icon of its own, and this
// backend has no tray facility (GTK 4 offers none, and a desktop without a
// status-notifier host shows none): making an icon is refused with a clear
// text, lookups find nothing, and no call reports a success it did not have.
#pragma once

#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "services/service_call.hpp"

namespace brivane::services {

void add_tray_commands(const AddCommand& add);

}  // namespace brivane::services
