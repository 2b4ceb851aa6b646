// Prints the page-to-shell channel's page scripts, so the browser tests run
// exactly the texts the shell registers:
//   write_ipc_script page        the page's own world
//   write_ipc_script shell       the shell's own world
//   write_ipc_script key KEY     the key delivery for a committed document
#include <iostream>
#include <string_view>

#include "app/commands.hpp"

int main(int argc, char** argv) {
    const std::string_view what = argc > 1 ? argv[1] : "";
    if (argc == 2 && what == "page") {
        std::cout << brivane::page_scripts().page_world;
    } else if (argc == 2 && what == "shell") {
        std::cout << brivane::page_scripts().shell_world;
    } else if (argc == 3 && what == "key") {
        std::cout << brivane::ipc::key_delivery_script(argv[2]);
    } else {
        std::cerr << "usage: write_ipc_script page | shell | key KEY\n";
        return 2;
    }
    return std::cout ? 0 : 1;
}
