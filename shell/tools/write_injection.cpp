// Writes the injection script composed from a style sheet and a bridge, so the
// browser tests run exactly the text the shell injects.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/injection.hpp"

namespace {
bool read_file(const char* path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    out = buffer.str();
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: write_injection desktop.css desktop.js out.js\n";
        return 2;
    }
    std::string css, js;
    if (!read_file(argv[1], css) || !read_file(argv[2], js)) {
        std::cerr << "write_injection: cannot read the page texts\n";
        return 1;
    }
    const std::string script = brivane::compose_injection_script(css, js);
    const std::string tmp = std::string(argv[3]) + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << script;
        if (!out) {
            std::cerr << "write_injection: cannot write " << tmp << "\n";
            return 1;
        }
    }
#ifdef _WIN32
    std::remove(argv[3]);  // a rename on Windows never replaces a file
#endif
    if (std::rename(tmp.c_str(), argv[3]) != 0) {
        std::cerr << "write_injection: cannot write " << argv[3] << "\n";
        return 1;
    }
    return 0;
}
