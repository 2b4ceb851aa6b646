/*
 * Turns a response body into a checked Manifest and picks the download for one target from it.
 * parse_manifest decodes the JSON, hands it to validate and reports text that is not JSON apart
 * from JSON with wrong fields. validate fills either the platforms table or the single download,
 * never both, and select_download relies on one of them being there. Checking stops at the first
 * error, which is passed up as a Result.
 */
#include "updater/manifest.hpp"

#include <nlohmann/json.hpp>

#include "updater/endpoint.hpp"

namespace brivane::updater {
namespace {

using nlohmann::json;

const char* type_name(const json& v) { return v.type_name(); }

// The key is only shown in the message, so callers pass a path such as "platforms.x.url" for
// nested members.
Error invalid_type(std::string_view key, const json& v, const char* expected) {
    return fail("invalid type: " + std::string(type_name(v)) + ", expected " + expected + " for `" +
                std::string(key) + "`");
}

// A member that may be absent or null; otherwise it must be a string.
Result<std::optional<std::string>> optional_string(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::optional<std::string>();
    if (!it->is_string()) return invalid_type(key, *it, "a string");
    return std::optional<std::string>(it->get<std::string>());
}

// Shared by both manifest shapes, so an address meets the same rules in either. The entry keeps
// the normalised address, the very text that was checked, and not the manifest's spelling.
Result<DownloadEntry> make_entry(const std::string& url, const std::string& signature) {
    auto parsed = parse_url(url);
    if (!parsed) return Error{"invalid value for `url`: " + parsed.error()};
    // Packages travel over TLS only, like the manifest itself.
    if (parsed->scheme != "https")
        return fail("invalid value for `url`: `" + parsed->text + "` is not an https address");
    return DownloadEntry{parsed->text, signature};
}

// Unlike the optional top-level members, url and signature must both be present here, and null is
// a type error. Each message carries the key, so a broken entry can be found in a long table.
Result<DownloadEntry> platform_entry(const std::string& key, const json& v) {
    if (!v.is_object()) return invalid_type("platforms." + key, v, "a platform entry object");
    auto url = v.find("url");
    if (url == v.end()) return fail("missing field `url` in platform entry `" + key + "`");
    if (!url->is_string()) return invalid_type("platforms." + key + ".url", *url, "a string");
    auto sig = v.find("signature");
    if (sig == v.end()) return fail("missing field `signature` in platform entry `" + key + "`");
    if (!sig->is_string()) return invalid_type("platforms." + key + ".signature", *sig, "a string");
    auto entry = make_entry(url->get<std::string>(), sig->get<std::string>());
    if (!entry) return Error{"platform entry `" + key + "`: " + entry.error()};
    return entry;
}

Result<Manifest> validate(const json& doc) {
    if (!doc.is_object()) return invalid_type("manifest", doc, "an update manifest object");
    Manifest m;

    auto version = doc.find("version");
    auto name = doc.find("name");
    // "name" is accepted as another name for "version", but both together are refused, even with
    // equal values.
    if (version != doc.end() && name != doc.end()) return fail("duplicate field `version`");
    if (version == doc.end()) version = name;
    if (version == doc.end()) return fail("missing field `version`");
    if (!version->is_string()) return invalid_type("version", *version, "a semver version string");
    std::string text = version->get<std::string>();
    // A text that is empty or all "v" has no such position; it becomes empty and is left to
    // parse_semver to judge.
    const size_t first = text.find_first_not_of('v');  // "v1.2.0" and "vv1.2.0" name 1.2.0
    text.erase(0, first == std::string::npos ? text.size() : first);
    auto semver = parse_semver(text);
    if (!semver) return fail("invalid value for `version`: " + semver.error());
    m.version = std::move(*semver);

    auto notes = optional_string(doc, "notes");
    if (!notes) return Error{notes.error()};
    m.notes = std::move(*notes);

    auto pub_date = optional_string(doc, "pub_date");
    if (!pub_date) return Error{pub_date.error()};
    // The first star opens the Result, the second the optional inside it. An absent or null date
    // leaves m.pub_date unset.
    if (*pub_date) {
        auto date = parse_rfc3339(**pub_date);
        if (!date) return fail("invalid value for `pub_date`: " + date.error());
        m.pub_date = std::move(*date);
    }

    auto platforms = doc.find("platforms");
    // A null counts as absent and leads to the single-download form below. An empty object counts
    // as present: the table stays empty, top-level url and signature are ignored, and
    // select_download will find no key.
    if (platforms != doc.end() && !platforms->is_null()) {
        if (!platforms->is_object()) return invalid_type("platforms", *platforms, "an object");
        std::map<std::string, DownloadEntry> table;
        // Every entry is checked, not only this platform's: a manifest with a
        // broken entry anywhere is not one to install from.
        for (auto& [key, value] : platforms->items()) {
            auto entry = platform_entry(key, value);
            if (!entry) return Error{entry.error()};
            table[key] = std::move(*entry);
        }
        m.platforms = std::move(table);
        return m;
    }

    auto url = optional_string(doc, "url");
    if (!url) return Error{url.error()};
    auto signature = optional_string(doc, "signature");
    if (!signature) return Error{signature.error()};
    // Both types were checked before either presence, so a signature of the wrong type is reported
    // ahead of a missing url.
    if (!*url) return fail("the `url` field was not set on the updater response");
    if (!*signature) return fail("the `signature` field was not set on the updater response");
    auto entry = make_entry(**url, **signature);
    if (!entry) return Error{entry.error()};
    m.download = std::move(*entry);
    return m;
}

}  // namespace

ManifestOutcome parse_manifest(std::string_view body) {
    ManifestOutcome out;
    json doc;
    try {
        doc = json::parse(body.begin(), body.end());  // a repeated key keeps its last value
    } catch (const json::exception& e) {
        out.kind = ManifestOutcome::Kind::NotJson;
        out.message = std::string("error decoding response body: ") + e.what();
        return out;
    }
    // Runs outside the try block, so validate must test a value's type before each get; otherwise
    // the exception nlohmann throws on a mismatch would leave this function.
    auto manifest = validate(doc);
    if (!manifest) {
        out.kind = ManifestOutcome::Kind::Invalid;
        out.message = manifest.error();
        return out;
    }
    // The body is only a view, so its text is copied for the manifest to own, and only once
    // validation has passed.
    manifest->raw = std::string(body);
    out.manifest = std::move(*manifest);
    return out;
}

Result<DownloadEntry> select_download(const Manifest& manifest, const Target& target) {
    // The manifest must come from a successful parse_manifest: without a download, the table is
    // dereferenced below with no further test. A single download is returned whatever the target
    // is.
    if (manifest.download) return *manifest.download;
    const auto keys = target.platform_keys();
    // The order of the keys is the preference: the first one in the table wins, even if later ones
    // are there too.
    for (const auto& key : keys) {
        auto it = manifest.platforms->find(key);
        if (it != manifest.platforms->end()) return it->second;
    }
    std::string list = "[";
    // Two keys a and b are listed as ["a", "b"].
    for (size_t i = 0; i < keys.size(); ++i) list += (i ? ", \"" : "\"") + keys[i] + "\"";
    list += "]";
    return fail("None of the fallback platforms `" + list + "` were found in the response `platforms` object");
}

}  // namespace brivane::updater
