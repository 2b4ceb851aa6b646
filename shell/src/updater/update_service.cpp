#include "updater/update_service.hpp"

#include <cstdlib>
#include <ctime>
#include <system_error>

#include "updater/archive.hpp"
#include "updater/endpoint.hpp"
#include "updater/http.hpp"
#include "updater/installer.hpp"
#include "updater/manifest.hpp"
#include "updater/minisign.hpp"
#include "updater/package_files.hpp"
#include "updater/release_check.hpp"
#include "updater/semver.hpp"

namespace brivane::updater {
namespace {

constexpr char kNoEndpoints[] = "Updater does not have any endpoints set.";

std::optional<std::string> env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
}

// Removes a folder this call created when it cannot be used, so a failed
// installation leaves no half-extracted installer behind.
void discard(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace

UpdaterConfig config_from_settings(const Settings& s) {
    UpdaterConfig c;
    c.endpoints = s.updater.endpoints;
    c.pubkey = s.updater.pubkey;
    c.install_mode = s.updater.install_mode;
    c.current_version = s.version;
    if (auto released = parse_rfc3339(s.release_time); released) c.release_time = unix_seconds(*released);
    c.product_name = s.product_name;
    c.target = this_build_target();
    return c;
}

Result<UpdateService> UpdateService::create(UpdaterConfig config, platform::Process& process) {
    if (config.endpoints.empty()) return fail(kNoEndpoints);
    auto exe = process.current_executable();
    if (!exe) return Error{exe.error()};
    return UpdateService(std::move(config), process);
}

Result<std::optional<AvailableUpdate>> UpdateService::check() const {
    if (config_.endpoints.empty()) return fail(kNoEndpoints);
    auto current = parse_semver(config_.current_version);
    if (!current) return fail("invalid current version: " + current.error());

    HttpOptions http{config_.ca_file, config_.max_manifest_bytes, config_.stall_seconds};
    std::optional<std::string> pending;
    std::optional<Manifest> accepted;
    for (const auto& endpoint : config_.endpoints) {
        auto url = fill_endpoint(endpoint, config_.current_version, config_.target);
        if (!url) return Error{url.error()};
        HttpOutcome got = http_get(url->text, "application/json", http);
        using Kind = HttpOutcome::Kind;
        if (got.kind == Kind::ClientError || got.kind == Kind::Body) return fail(got.message);
        if (got.kind == Kind::Transport) {
            pending = got.message;
            continue;
        }
        if (got.status < 200 || got.status > 299) continue;
        if (got.status == 204) return std::optional<AvailableUpdate>();
        ManifestOutcome parsed = parse_manifest(got.body);
        if (parsed.kind == ManifestOutcome::Kind::NotJson) return fail(parsed.message);
        if (parsed.kind == ManifestOutcome::Kind::Invalid) {
            pending = parsed.message;
            continue;
        }
        pending.reset();
        accepted = std::move(parsed.manifest);
        break;
    }
    if (pending) return fail(*pending);
    if (!accepted) return fail("Could not fetch a valid release JSON from the remote");

    // The entry is chosen even when nothing newer is offered: a manifest
    // without this platform is an error worth reporting either way.
    auto entry = select_download(*accepted, config_.target);
    if (!entry) return Error{entry.error()};
    if (compare(accepted->version, *current) != std::strong_ordering::greater)
        return std::optional<AvailableUpdate>();

    AvailableUpdate update;
    update.version = accepted->version.text();
    update.current_version = config_.current_version;
    update.notes = accepted->notes;
    update.pub_date = accepted->pub_date;
    update.download_url = entry->url;
    update.signature = entry->signature;
    update.raw_manifest = std::move(accepted->raw);
    return std::optional<AvailableUpdate>(std::move(update));
}

Result<void> UpdateService::download_and_install(const AvailableUpdate& update,
                                                 const std::function<void()>& exit_cleanup) const {
    // The signature file and its trusted comment need no package: an older
    // release relabelled as a new one is refused before it is fetched.
    auto signature = check_signature(config_.pubkey, update.signature);
    if (!signature) return Error{signature.error()};
    if (!config_.release_time) return fail("the release time of the running version is not known");
    auto offered = parse_semver(update.version);
    if (!offered) return fail("invalid offered version: " + offered.error());
    if (auto ok = check_release(signature->trusted_comment, *offered, config_.current_version, *config_.release_time,
                                static_cast<std::int64_t>(std::time(nullptr)));
        !ok)
        return ok;

    HttpOptions http{config_.ca_file, config_.max_package_bytes, config_.stall_seconds};
    HttpOutcome got = http_get(update.download_url, "application/octet-stream", http);
    if (got.kind != HttpOutcome::Kind::Ok) return fail(got.message);
    if (got.status < 200 || got.status > 299)
        return fail("`Download request failed with status: " + std::to_string(got.status) + " " +
                    reason_phrase(got.status) + "`");

    // Nothing reaches the disk before the signature holds.
    if (auto verified = verify_package(*signature, got.body); !verified) return verified;

    const PackageKind kind = classify_package(got.body);
    if (kind == PackageKind::Unknown) return fail("invalid updater binary format");
    if (!installs_on(kind, config_.target.os)) return fail(wrong_platform_message(kind, config_.target.os));

    std::error_code ec;
    auto root = config_.temp_root.empty() ? std::filesystem::temp_directory_path(ec) : config_.temp_root;
    // Resolved once, so that extraction, which refuses to write through
    // links, is not tripped by a link in the temporary directory's own path.
    if (!ec) root = std::filesystem::canonical(root, ec);
    if (ec) return fail("cannot find the temporary directory: " + ec.message());
    const std::string stem = config_.product_name + "-" + update.version;
    auto dir = create_update_dir(root, stem + "-updater-");
    if (!dir) return Error{dir.error()};

    if (kind == PackageKind::Deb) {
        const auto path = *dir / (stem + "-installer.deb");
        if (auto written = write_new_file(path, got.body); !written) {
            discard(*dir);
            return written;
        }
        std::string().swap(got.body);
        // The software installer asks the user and installs; this program
        // runs on, and the page offers the restart that starts the new one.
        if (auto opened = process_->open_file_with_system(path.string()); !opened) {
            discard(*dir);
            return fail("cannot hand the update package to the system's software installer: " + opened.error());
        }
        return {};
    }

    FoundInstaller installer{};
    if (kind == PackageKind::Zip) {
        auto extracted = extract_zip(got.body, *dir, {config_.max_package_bytes, config_.max_archive_entries});
        if (!extracted) {
            discard(*dir);
            return extracted;
        }
        auto found = find_installer(*dir);
        if (!found) {
            discard(*dir);
            return Error{found.error()};
        }
        installer = std::move(*found);
    } else {
        installer.kind = kind == PackageKind::Nsis ? InstallerKind::Nsis : InstallerKind::Msi;
        installer.path = *dir / (stem + "-installer" + (kind == PackageKind::Nsis ? ".exe" : ".msi"));
        if (auto written = write_new_file(installer.path, got.body); !written) {
            discard(*dir);
            return written;
        }
    }
    // The package is on disk; its copy in memory is no longer needed while
    // the installer starts.
    std::string().swap(got.body);

    const Launch launch = plan_launch(installer.kind, installer.path.string(), config_.install_mode,
                                      process_->arguments(), config_.installer_args, env("SYSTEMROOT"));
    if (exit_cleanup) exit_cleanup();
    // Whether the installer started is not examined: the process ends either
    // way, and a declined installation leaves the old version in place.
    // The arguments are already written for the installer (msiexec reads its
    // own command line, not by the C runtime's rules): they go as one text.
    (void)process_->start_installer(launch.program, launch.parameters());
    process_->exit(0);
    return {};  // not reached: exit does not return
}

}  // namespace brivane::updater
