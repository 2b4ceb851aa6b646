// How the engine is tuned for this program's one job (its launcher handing
// over to the service's pages), decided from plain inputs so tests can hand
// in a fake machine: when a page may move to a new web process, and which
// toolkit renderer suits a machine that draws in software.
#pragma once

#include <filesystem>
#include <string_view>

#include "engine/engine_environment.hpp"

namespace brivane::engine {

// Whether the engine may move the view to a new web process when it next
// navigates to another site, given the address of the document the view has
// just committed. Not while one of the program's own pages (at
// `local_origin`) is shown: the launcher's next stop is the service, and
// keeping its process spares the start of a second one on the way (the
// launcher's process ends with its document anyway) and the idle spare
// process the engine keeps ready once it has swapped. Every other page keeps
// the engine's isolation of sites in processes of their own.
bool swaps_processes_after(std::string_view committed_url, std::string_view local_origin);

// A machine that can only draw in software: no render node under
// `<root>/dev/dri` and no proprietary NVIDIA driver loaded. There the
// toolkit's GL renderer runs on the software rasteriser, costing tens of MiB
// for nothing the cairo renderer does not draw as well: GSK_RENDERER=cairo,
// unless the person set GSK_RENDERER themselves, to any value.
Variables toolkit_renderer_variables(const std::filesystem::path& system_root, const Getenv& getenv);

}  // namespace brivane::engine
