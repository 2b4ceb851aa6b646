#include "util/windows_command_line.hpp"

namespace brivane {

std::string windows_quote_argument(std::string_view argument) {
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos)
        return std::string(argument);
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count only before a quotation mark: there each one is
        // doubled and the mark itself escaped.
        if (c == '"') backslashes = backslashes * 2 + 1;
        out.append(backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');  // before the closing mark
    out += '"';
    return out;
}

std::string windows_command_line(std::string_view program, const std::vector<std::string>& args) {
    // The program name is split by simpler rules (up to the next quotation
    // mark, no escapes): it is always quoted, and cannot hold a quotation mark.
    std::string line = "\"" + std::string(program) + "\"";
    for (const std::string& arg : args) line += " " + windows_quote_argument(arg);
    return line;
}

}  // namespace brivane
