// The process around the program on Linux: its executable and arguments,
// detached starts of other programs, files handed to their default handler
// (GIO), and ending with an exit code.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace brivane::gtk {

class PosixProcess final : public platform::Process {
public:
    PosixProcess(int argc, char** argv);

    Result<std::string> current_executable() const override;
    std::vector<std::string> arguments() const override { return arguments_; }
    Result<void> spawn_detached(const std::string& program,
                                const std::vector<std::string>& args) override;
    [[noreturn]] void exit(int code) override;
    Result<void> open_file_with_system(const std::string& path) override;

private:
    std::vector<std::string> arguments_;
};

}  // namespace brivane::gtk
