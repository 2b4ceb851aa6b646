// The update manifest: decoding the JSON an endpoint answers with, validating
// it (static form with a platform table, or dynamic form with one download)
// and picking the download entry for a platform.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "updater/datetime.hpp"
#include "updater/semver.hpp"
#include "updater/target.hpp"
#include "util/result.hpp"

namespace brivane::updater {

struct DownloadEntry {
    std::string url;  // normalised absolute URL
    std::string signature;
};

struct Manifest {
    SemVer version;
    std::optional<std::string> notes;
    std::optional<DateTime> pub_date;
    // Static form: platform key -> entry. Dynamic form: the one entry.
    std::optional<std::map<std::string, DownloadEntry>> platforms;
    std::optional<DownloadEntry> download;
    std::string raw;  // the JSON document as received
};

struct ManifestOutcome {
    enum class Kind {
        Valid,
        NotJson,  // the body is not a JSON text
        Invalid,  // JSON, but not an update manifest
    };
    Kind kind = Kind::Valid;
    std::optional<Manifest> manifest;
    std::string message;
};

ManifestOutcome parse_manifest(std::string_view body);

// The entry for `target`: the dynamic download, or the first platform key
// present in the static table.
Result<DownloadEntry> select_download(const Manifest& manifest, const Target& target);

}  // namespace brivane::updater
