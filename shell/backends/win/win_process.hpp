// The process on Windows: its own executable and arguments, starting other
// programs (CreateProcessW, with a command line that splits back into the
// same arguments), starting installers and handing files to their default
// handler (ShellExecuteW), and ending.
#pragma once

#include "platform/platform.hpp"

namespace brivane::win {

class WinProcess final : public platform::Process {
public:
    Result<std::string> current_executable() const override;
    std::vector<std::string> arguments() const override;
    Result<void> spawn_detached(const std::string& program, const std::vector<std::string>& args) override;
    [[noreturn]] void exit(int code) override;
    Result<void> open_file_with_system(const std::string& path) override;
    Result<void> start_installer(const std::string& program, const std::string& parameters) override;
};

// ShellExecuteW "open" of an address or a file, without waiting.
Result<void> shell_open(const std::string& target);

}  // namespace brivane::win
