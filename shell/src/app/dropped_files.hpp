// Files a person drops from the desktop onto a service page. The engine hands
// the page only their hidden addresses, so the program reads them and the
// page receives them as a browser's drop would carry them. The paths come
// from whatever program the drag started in: any path may name a device, a
// pipe, a folder or something huge, so only a few regular files of bounded
// size are read, and nothing can make the reading wait for a writer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/page_needs.hpp"

namespace brivane {

struct DropLimits {
    std::size_t max_files = 10;                   // paths past these are not looked at
    std::size_t max_file_bytes = 32u << 20;       // a larger file is left out
    std::size_t max_total_bytes = 64u << 20;      // files past this sum are left out
};

// The regular files among the first `max_files` paths, each read whole, in
// the order given; every other path is left out. Blocks on the disk.
std::vector<platform::DroppedFile> read_dropped_files(const std::vector<std::string>& paths,
                                                      const DropLimits& limits = {});

// Only the service's own https pages in the program's windows get dropped
// files; a foreign page or a pop-up gets nothing.
bool accept_file_drop(const platform::FileDropRequest& request, std::string_view service_host);

}  // namespace brivane
