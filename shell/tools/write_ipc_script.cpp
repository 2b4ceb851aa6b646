// Prints the command surface's document-start script for a given key, so the
// browser tests run exactly the text the shell registers.
#include <iostream>

#include "ipc/ipc_script.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: write_ipc_script KEY\n";
        return 2;
    }
    std::cout << brivane::ipc::document_start_script(argv[1]);
    return std::cout ? 0 : 1;
}
