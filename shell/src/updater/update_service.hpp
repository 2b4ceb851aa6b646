// The update service: a check of the manifest endpoints, and the download,
// verification and hand-off of the package a check found. Built per call
// from its configuration; keeps nothing between calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "settings/settings.hpp"
#include "updater/datetime.hpp"
#include "updater/target.hpp"
#include "util/result.hpp"

namespace brivane::updater {

struct UpdaterConfig {
    std::vector<std::string> endpoints;
    std::string pubkey;  // Base64 of a minisign public-key file
    InstallMode install_mode = InstallMode::Passive;
    std::vector<std::string> installer_args;
    std::string current_version;
    // When the running version was released (unix seconds): a package signed
    // before that is an older release. No value: unknown, and nothing is
    // installed.
    std::optional<std::int64_t> release_time;
    std::string product_name;
    Target target;
    // Tests only: a PEM trust anchor instead of the system trust store.
    std::string ca_file;
    // Empty: the user's temporary directory as the system reports it.
    std::filesystem::path temp_root;
    std::size_t max_manifest_bytes = std::size_t{4} << 20;
    // Also the most an archive may write when it is extracted.
    std::size_t max_package_bytes = std::size_t{1} << 30;
    std::size_t max_archive_entries = 1000;
    // Connect time-out and low-speed window of every request.
    long stall_seconds = 30;
};

// This build's configuration: the settings record and the platform the
// program really runs on.
UpdaterConfig config_from_settings(const Settings& settings);

struct AvailableUpdate {
    std::string version;  // canonical, without a leading "v"
    std::string current_version;
    std::optional<std::string> notes;
    std::optional<DateTime> pub_date;
    std::string download_url;
    std::string signature;
    std::string raw_manifest;  // the JSON document as received
};

class UpdateService {
public:
    // Fails without endpoints, or when the program cannot name its own
    // executable.
    static Result<UpdateService> create(UpdaterConfig config, platform::Process& process);

    // Asks the endpoints in order. No value: no newer version.
    Result<std::optional<AvailableUpdate>> check() const;

    // Checks the signature and what its trusted comment says about the
    // release, downloads and verifies the package, refuses a kind this
    // platform does not install, and writes it out. A Windows installer is
    // then started and the process ends with exit code 0 after `exit_cleanup`
    // ran; a Debian package is handed to the system's default handler for it
    // (the desktop's software installer) and this returns success, the
    // program running on until the user restarts it. Nothing is written or
    // started unless every check passed.
    Result<void> download_and_install(const AvailableUpdate& update,
                                      const std::function<void()>& exit_cleanup) const;

    const UpdaterConfig& config() const { return config_; }

private:
    UpdateService(UpdaterConfig config, platform::Process& process)
        : config_(std::move(config)), process_(&process) {}
    UpdaterConfig config_;
    platform::Process* process_;
};

}  // namespace brivane::updater
