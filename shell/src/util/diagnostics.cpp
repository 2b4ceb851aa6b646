/*
 * Joins text and line feed first, so a single fwrite carries the whole line.
 */
#include "util/diagnostics.hpp"

#include <cstdio>
#include <string>

namespace brivane {

void write_error_line(std::string_view text) {
    std::string line(text);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace brivane
