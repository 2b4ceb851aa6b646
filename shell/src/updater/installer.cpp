/*
 * Recognises a downloaded package by its leading bytes and writes the command line that starts a
 * Windows installer. classify_package supplies the kind that installs_on and
 * wrong_platform_message work with. plan_launch escapes the shell's words by the rules of the
 * chosen installer and puts them in the order it expects, while installer_args are passed through
 * as given. Launch::parameters later joins the arguments without quoting, so each must be complete
 * by then.
 */
#include "updater/installer.hpp"

#include <cstring>

namespace brivane::updater {

PackageKind classify_package(std::string_view b) {
    // The size is tested first, so input shorter than a signature, even empty input, matches
    // nothing and ends as Unknown.
    auto starts = [&](const char* prefix, size_t n) { return b.size() >= n && std::memcmp(b.data(), prefix, n) == 0; };
    if (starts("PK\x03\x04", 4) || starts("PK\x05\x06", 4) || starts("PK\x07\x08", 4) ||
        starts("PK00PK\x03\x04", 8))
        return PackageKind::Zip;
    // These two bytes open every Windows executable, so the kind says no more than that the
    // package is one.
    if (starts("MZ", 2)) return PackageKind::Nsis;
    if (starts("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) return PackageKind::Msi;
    // An ar archive whose first member is "debian-binary", as dpkg-deb writes it.
    if (starts("!<arch>\ndebian-binary", 21)) return PackageKind::Deb;
    return PackageKind::Unknown;
}

bool installs_on(PackageKind kind, std::string_view os) {
    if (os == "windows") return kind == PackageKind::Zip || kind == PackageKind::Nsis || kind == PackageKind::Msi;
    if (os == "linux") return kind == PackageKind::Deb;
    return false;
}

std::string wrong_platform_message(PackageKind kind, std::string_view os) {
    const char* what = kind == PackageKind::Zip    ? "a ZIP archive of Windows installers"
                       : kind == PackageKind::Nsis ? "a Windows installer (NSIS)"
                       : kind == PackageKind::Msi  ? "a Windows installer package (MSI)"
                       : kind == PackageKind::Deb  ? "a Debian package"
                                                   : "of no known kind";
    return "update package is not an installer for this platform: it is " + std::string(what) +
           ", which " + std::string(os) + " does not install";
}

std::string windows_directory(const std::optional<std::string>& systemroot) {
    auto absolute = [](const std::string& p) {
        // The separator is required: "C:Windows" is relative to the current folder of drive C and
        // is turned down.
        const bool drive = p.size() >= 3 && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) &&
                           p[1] == ':' && (p[2] == '\\' || p[2] == '/');
        return drive || p.rfind("\\\\", 0) == 0;
    };
    if (systemroot && absolute(*systemroot)) {
        // "C:\Windows\" is cut to "C:\Windows"; the length bound keeps the separator of a bare
        // "C:\".
        std::string dir = *systemroot;
        while (dir.size() > 3 && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
        return dir;
    }
    return "C:\\Windows";
}

std::string escape_nsis_word(std::string_view word) {
    // A slash forces quotes as well, so the word /S is written as "/S" with its quotes.
    const bool enclose = word.empty() || word.find_first_of(" \t/") != std::string_view::npos;
    std::string out = enclose ? "\"" : "";
    size_t backslashes = 0;
    for (char c : word) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes only mean something in front of a quote: n of them become 2n+1.
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(enclose ? backslashes * 2 : backslashes, '\\');
    if (enclose) out += '"';
    return out;
}

std::string escape_msi_word(std::string_view word) {
    // plan_launch puts these words inside a quoted property value, where msiexec reads two quotes
    // as one. The four quotes here thus arrive as one pair, an empty word.
    if (word.empty()) return "\"\"\"\"";
    if (word.find_first_of(" \"") == std::string_view::npos) return std::string(word);
    std::string doubled;
    for (char c : word) {
        if (c == '"') doubled += "\"\"\"\"";
        else doubled += c;
    }
    const size_t eq = doubled.find('=');
    // For an option with a value only the part behind the first "=" is quoted: -n=a b becomes
    // -n=""a b"".
    if (doubled.front() == '-' && eq != std::string::npos)
        return doubled.substr(0, eq) + "=\"\"" + doubled.substr(eq + 1) + "\"\"";
    return "\"\"" + doubled + "\"\"";
}

std::string Launch::parameters() const {
    std::string out;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i) out += ' ';
        out += arguments[i];
    }
    return out;
}

Launch plan_launch(InstallerKind kind, const std::string& installer_path, InstallMode mode,
                   const std::vector<std::string>& shell_words,
                   const std::vector<std::string>& installer_args,
                   const std::optional<std::string>& systemroot) {
    Launch launch;
    auto& args = launch.arguments;
    if (kind == InstallerKind::Nsis) {
        launch.program = installer_path;
        // BasicUi adds neither pair, so its list begins with /UPDATE.
        if (mode == InstallMode::Quiet) args = {"/S", "/R"};
        if (mode == InstallMode::Passive) args = {"/P", "/R"};
        args.push_back("/UPDATE");
        args.push_back("/ARGS");
        // The shell's words must directly follow /ARGS. Passive mode with the words --x and a b
        // gives /P /R /UPDATE /ARGS --x "a b".
        for (const auto& word : shell_words) args.push_back(escape_nsis_word(word));
        args.insert(args.end(), installer_args.begin(), installer_args.end());
        return launch;
    }
    launch.program = windows_directory(systemroot) + "\\System32\\msiexec.exe";
    // The package path is one quoted word, so a temporary folder whose name
    // holds a space still reaches msiexec as one path.
    args = {"/i", "\"" + installer_path + "\""};
    // Passive is what remains when the mode is neither BasicUi nor Quiet.
    args.push_back(mode == InstallMode::BasicUi ? "/qb+" : mode == InstallMode::Quiet ? "/quiet" : "/passive");
    args.push_back("/promptrestart");
    args.insert(args.end(), installer_args.begin(), installer_args.end());
    args.push_back("AUTOLAUNCHAPP=True");
    std::string words;
    for (size_t i = 0; i < shell_words.size(); ++i) {
        if (i) words += ' ';
        words += escape_msi_word(shell_words[i]);
    }
    // All words form one property value: a and b c give LAUNCHAPPARGS="a ""b c""".
    args.push_back("LAUNCHAPPARGS=\"" + words + "\"");
    return launch;
}

}  // namespace brivane::updater
