// What is handed to the Windows installer machinery: the kind of a downloaded
// package (by its bytes), the escaping of the shell's own command-line words
// for NSIS and for msiexec, and the program plus argument list per install
// mode. Plain functions: the launch itself goes through platform::Process.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.hpp"

namespace brivane::updater {

enum class PackageKind { Zip, Nsis, Msi, Unknown };

// By the first bytes, never by a file name.
PackageKind classify_package(std::string_view bytes);

enum class InstallerKind { Nsis, Msi };

std::string escape_nsis_word(std::string_view word);
std::string escape_msi_word(std::string_view word);

struct Launch {
    std::string program;
    std::vector<std::string> arguments;  // each already written for the installer
    // The parameter string the operating system receives: the arguments
    // joined with single spaces.
    std::string parameters() const;
};

// `shell_words`: the shell's own command-line words after the program path.
// `systemroot`: the SYSTEMROOT variable, when set.
Launch plan_launch(InstallerKind kind, const std::string& installer_path, InstallMode mode,
                   const std::vector<std::string>& shell_words,
                   const std::vector<std::string>& installer_args,
                   const std::optional<std::string>& systemroot);

}  // namespace brivane::updater
