// How the local page service maps a request address to a packaged file and
// which content type it answers with. Lookup is a table, so no address can
// reach anything but the packaged files.
#pragma once

#include <string>
#include <string_view>

#include "pages/assets.hpp"
#include "util/result.hpp"

namespace brivane::pages {

// The path of a request: the address cut at its first "?" or "#", then what
// follows the local origin. An address outside the local origin gives "".
std::string request_path(std::string_view url, std::string_view local_origin);

// Decodes %XX escapes (a "%" without two hex digits stays as it is); byte
// sequences that are not valid UTF-8 become U+FFFD, one per maximal invalid
// subpart.
std::string percent_decode_lossy(std::string_view text);

// The requested path: one trailing "/" removed, percent-decoded, "" becomes
// "index.html", otherwise one leading "/" removed.
std::string requested_path(std::string_view path);

// A lookup key: leading "/", components split at "/" and "\", empty and "."
// components dropped ("index.html" and "/./index.html" both give
// "/index.html").
std::string to_key(std::string_view candidate);

struct Resolved {
    std::string path;  // the requested path (see requested_path)
    std::string key;   // the key that was found
};

// Tries the path itself, then path + ".html", path + "/index.html", then
// "index.html". Fails with "asset not found: <requested path>".
Result<Resolved> resolve(std::string_view path, const AssetTable& assets);

// text/html for a body that starts (after white space) like an HTML
// document; otherwise by the extension of the requested path: css, js, html;
// anything else is text/html.
std::string_view content_type(std::string_view body, std::string_view path);

}  // namespace brivane::pages
