// What is handed to the installer machinery: the kind of a downloaded package
// (by its bytes) and whether this platform can install it, the escaping of the
// shell's own command-line words for NSIS and for msiexec, and the program
// plus argument list per install mode. Plain functions: the launch itself goes
// through platform::Process.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.hpp"

namespace brivane::updater {

enum class PackageKind { Zip, Nsis, Msi, Deb, Unknown };

// By the first bytes, never by a file name.
PackageKind classify_package(std::string_view bytes);

// Whether a package of `kind` is an installer the operating system `os`
// ("windows", "linux", ...) can run: ZIP, NSIS and MSI on Windows, Debian
// packages on Linux, nothing elsewhere.
bool installs_on(PackageKind kind, std::string_view os);

// The refusal for a package another platform installs: names the kind and
// the platform.
std::string wrong_platform_message(PackageKind kind, std::string_view os);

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
// `systemroot`: the SYSTEMROOT variable, when set; msiexec is always named by
// an absolute path (see windows_directory).
Launch plan_launch(InstallerKind kind, const std::string& installer_path, InstallMode mode,
                   const std::vector<std::string>& shell_words,
                   const std::vector<std::string>& installer_args,
                   const std::optional<std::string>& systemroot);

// The Windows folder msiexec lives below: SYSTEMROOT when it holds an
// absolute path ("C:\Windows"), else the standard C:\Windows, so the
// program is never looked up by a relative name.
std::string windows_directory(const std::optional<std::string>& systemroot);

}  // namespace brivane::updater
