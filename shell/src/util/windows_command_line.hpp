// A Windows program receives one command-line text and splits it into
// arguments itself (the C runtime's rules, as CommandLineToArgvW). Starting a
// program with a list of arguments means writing that text so that it splits
// back into exactly the same list, whatever the arguments hold.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brivane {

// One argument as the command line writes it: as it is when it has no space,
// tab, line feed, vertical tab or quotation mark and is not empty; otherwise in
// quotation marks, with each quotation mark and the backslashes before it or
// before the closing mark doubled as the splitting rules need.
std::string windows_quote_argument(std::string_view argument);

// The program (always quoted) followed by its arguments, separated by spaces.
std::string windows_command_line(std::string_view program, const std::vector<std::string>& args);

}  // namespace brivane
