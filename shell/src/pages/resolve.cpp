/*
 * Turns a request address into a key of the packed table and picks the content type of the answer.
 * request_path cuts the address down, requested_path decodes it, and resolve passes several
 * spellings through to_key until the table holds one. Because index.html is the last spelling, an
 * unknown path gets the start page whenever the table has it. The functions share no state.
 */
#include "pages/resolve.hpp"

#include <array>

namespace brivane::pages {
namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Appends `bytes` as UTF-8, replacing each maximal invalid subpart with
// U+FFFD (the usual "best practice" for lossy conversion).
void append_lossy_utf8(std::string& out, std::string_view bytes) {
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        // Stays 0 for a byte that cannot begin a sequence: a stray continuation byte, 0xC0, 0xC1,
        // or 0xF5 and above.
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;  // range of the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            // The narrowed second-byte ranges keep out overlong forms (after E0 and F0),
            // surrogates (after ED) and values above U+10FFFF (after F4).
            if (b == 0xE0) low = 0xA0;
            if (b == 0xED) high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            if (b == 0xF0) low = 0x90;
            if (b == 0xF4) high = 0x8F;
        }
        if (length == 0) {
            out += kReplacement;
            ++i;
            continue;
        }
        // Counts the lead byte and the continuation bytes that fit. For E2 82 41 it stops at 2:
        // one U+FFFD is written, and the next round copies 41 as "A".
        std::size_t valid = 1;
        while (valid < length && i + valid < n) {
            const auto c = static_cast<unsigned char>(bytes[i + valid]);
            const bool fits = valid == 1 ? (c >= low && c <= high) : (c >= 0x80 && c <= 0xBF);
            if (!fits) break;
            ++valid;
        }
        if (valid == length) {
            out.append(bytes.substr(i, length));
        } else {
            out += kReplacement;
        }
        i += valid;
    }
}

// Folds only `text` to lower case, so `prefix` must already be lower case.
bool starts_with_ci(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

bool is_html_start(std::string_view body) {
    std::size_t i = 0;
    while (i < body.size() && (body[i] == ' ' || body[i] == '\t' || body[i] == '\n' ||
                               body[i] == '\r' || body[i] == '\f')) {
        ++i;
    }
    body.remove_prefix(i);
    // The HTML signatures of the usual content sniffing rules; each must be
    // followed by a space or ">" to count.
    static constexpr std::array<std::string_view, 17> kSignatures = {
        "<!doctype html", "<html", "<head", "<script", "<iframe", "<h1",    "<div",
        "<font",          "<table", "<a",   "<style",  "<title",  "<b",     "<body",
        "<br",            "<p",    "<!--",
    };
    for (std::string_view sig : kSignatures) {
        // The byte after the signature decides: "<body>" fails "<b" because "o" follows, then
        // matches "<body". A signature that ends the body does not count.
        if (starts_with_ci(body, sig) && body.size() > sig.size() &&
            (body[sig.size()] == ' ' || body[sig.size()] == '>')) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string request_path(std::string_view url, std::string_view local_origin) {
    const std::size_t cut = url.find_first_of("?#");
    if (cut != std::string_view::npos) url = url.substr(0, cut);
    // The empty result is not an error: requested_path turns it into index.html.
    if (!url.starts_with(local_origin)) return {};
    return std::string(url.substr(local_origin.size()));
}

std::string percent_decode_lossy(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
            hex_value(text[i + 2]) >= 0) {
            bytes.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
            i += 2;
        } else {
            bytes.push_back(text[i]);
        }
    }
    // The UTF-8 check waits until all escapes are decoded, since one character can span several:
    // "%C3%A9" is valid only as a pair.
    std::string out;
    out.reserve(bytes.size());
    append_lossy_utf8(out, bytes);
    return out;
}

std::string requested_path(std::string_view path) {
    // Runs before decoding, so an escaped solidus at the end is not removed here. "/docs/" becomes
    // "docs", and "/" becomes "index.html".
    if (path.ends_with('/')) path.remove_suffix(1);
    std::string decoded = percent_decode_lossy(path);
    if (decoded.empty()) return "index.html";
    if (decoded.front() == '/') decoded.erase(0, 1);
    return decoded;
}

std::string to_key(std::string_view candidate) {
    std::string key;
    std::size_t start = 0;
    while (start <= candidate.size()) {
        std::size_t end = candidate.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = candidate.size();
        const std::string_view component = candidate.substr(start, end - start);
        // A ".." is kept as an ordinary component, so it matches only a key spelled that way.
        // "a\b//./c" gives "/a/b/c".
        if (!component.empty() && component != ".") {
            key.push_back('/');
            key.append(component);
        }
        start = end + 1;
    }
    if (key.empty()) key.push_back('/');
    return key;
}

Result<Resolved> resolve(std::string_view path, const AssetTable& assets) {
    std::string requested = requested_path(path);
    // The order is the precedence: "about" is looked up as /about, /about.html, /about/index.html,
    // then /index.html.
    const std::string candidates[] = {
        requested,
        requested + ".html",
        requested + "/index.html",
        "index.html",
    };
    for (const auto& candidate : candidates) {
        std::string key = to_key(candidate);
        if (assets.contains(key)) return Resolved{std::move(requested), std::move(key)};
    }
    return fail("asset not found: " + requested);
}

std::string_view content_type(std::string_view body, std::string_view path) {
    if (is_html_start(body)) return "text/html";
    const std::size_t slash = path.find_last_of("/\\");
    // Only the last component is searched for a dot, so "v1.2/about" has no extension. The
    // comparison below is case-sensitive.
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return "text/html";
    const std::string_view ext = name.substr(dot + 1);
    if (ext == "css") return "text/css";
    if (ext == "js") return "text/javascript";
    return "text/html";
}

}  // namespace brivane::pages
