// Test support for the updater: a scratch folder, the loopback HTTPS endpoint
// with its own CA and CONNECT proxy (server.mjs), signatures made by the
// minisign tool, and a recording stand-in for the process interface.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"
#include "updater/update_service.hpp"

namespace brivane::updater::test {

namespace fs = std::filesystem;

// One scratch folder per test process, removed at exit.
const fs::path& scratch();
fs::path fresh_dir(const std::string& tag);

void write_file(const fs::path& path, std::string_view bytes);
std::string read_file(const fs::path& path);
std::string base64(std::string_view bytes);
// Runs a shell command; returns its exit status.
int run(const std::string& command);
std::string quote(const std::string& word);  // for the shell

// The development key pair and a second, unrelated one.
fs::path dev_key();
std::string dev_pubkey_base64();
fs::path other_key();

struct SignOptions {
    bool legacy = false;  // "Ed" instead of the prehashed "ED"
    std::string trusted_comment = "timestamp:1797343849\tfile:package";
    fs::path key = dev_key();
};
// The .minisig text the tool writes for `file`.
std::string minisign_text(const fs::path& file, const SignOptions& options = {});
// Its Base64 form, as a manifest carries it.
std::string sign(const fs::path& file, const SignOptions& options = {});

class TestServer {
public:
    static TestServer& get();
    int port() const { return port_; }
    int proxy_port() const { return proxy_port_; }
    // A port that accepts connections and never says a word.
    int silent_port() const { return silent_port_; }
    const fs::path& root() const { return root_; }
    const fs::path& ca_file() const { return ca_; }
    std::string url(std::string_view path) const;  // https://localhost:<port><path>
    // Request lines logged since the last call (raw JSON lines).
    std::vector<std::string> take_log();
    ~TestServer();

private:
    TestServer();
    int port_ = 0, proxy_port_ = 0, silent_port_ = 0;
    int pid_ = -1;
    fs::path root_, ca_, log_;
    size_t log_seen_ = 0;
};

// When the running 1.1.1 of the test configurations was released: after the
// signatures this file makes are dated by default, and after none of them by
// more than a day.
inline constexpr std::int64_t kReleaseTime = 1797336000;  // 2026-12-15T12:00:00Z

// A configuration speaking for the Windows NSIS build, trusting the test CA,
// with a stall window of a few seconds.
UpdaterConfig windows_config(std::vector<std::string> endpoints);
// The same for a Linux build.
UpdaterConfig linux_config(std::vector<std::string> endpoints);

struct ExitCalled {
    int code;
};

// Records what the update service asks of the process; exit throws
// ExitCalled so a test can look at the aftermath.
class RecordingProcess final : public platform::Process {
public:
    std::vector<std::string> words;  // the shell's own command-line words
    std::optional<std::string> executable_error;
    std::optional<std::string> spawn_error;  // the launch fails with this
    struct Spawn {
        std::string program;
        std::string parameters;  // the installer's command-line text
    };
    std::vector<Spawn> spawns;  // installers started
    std::vector<std::string> events;  // "cleanup", "spawn", "open", "exit"
    std::vector<std::string> opened;  // files handed to the system's default handler
    std::optional<std::string> open_error;  // handing over fails with this

    Result<std::string> current_executable() const override;
    std::vector<std::string> arguments() const override { return words; }
    Result<void> spawn_detached(const std::string& program, const std::vector<std::string>& args) override;
    Result<void> start_installer(const std::string& program, const std::string& parameters) override;
    [[noreturn]] void exit(int code) override;
    Result<void> open_file_with_system(const std::string& path) override;
};

// brivane_check_update and brivane_install_update as the program runs them:
// one update service built from `config`, reached through the update hooks.
// The answers are read back from their JSON text.
Result<std::optional<std::string>> check_update(const UpdaterConfig& config, platform::Process& process);
Result<bool> install_update(const UpdaterConfig& config, platform::Process& process,
                            const std::function<void()>& exit_cleanup);

}  // namespace brivane::updater::test
