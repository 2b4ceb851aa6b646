/*
 * Turns endpoint templates into concrete request addresses with libcurl's URL API. The other steps
 * rest on parse_url: fill_endpoint normalises the template with it, replaces the placeholders in
 * the normalised text and parses the outcome once more, so a value that breaks the address comes
 * back as an error. validate_endpoints puts the unfilled templates through the same parser and
 * stops at the first one that fails.
 */
#include "updater/endpoint.hpp"

#include <curl/curl.h>

#include <memory>

namespace brivane::updater {
namespace {

struct UrlDeleter {
    void operator()(CURLU* h) const { curl_url_cleanup(h); }
};
// Owns a string allocated by curl_url_get. The null pointer left by a failed call is fine for
// curl_free, but a copy of this struct would free the same string twice.
struct CurlStr {
    char* p = nullptr;
    ~CurlStr() { curl_free(p); }
};

void replace_all(std::string& s, std::string_view from, std::string_view to) {
    // The search resumes behind the inserted text, so a value that contains the pattern itself is
    // not expanded again and the loop ends.
    for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
        s.replace(pos, from.size(), to);
}

}  // namespace

Result<ParsedUrl> parse_url(std::string_view text) {
    std::unique_ptr<CURLU, UrlDeleter> h(curl_url());
    if (!h) return fail("out of memory while parsing a URL");
    std::string copy(text);
    if (CURLUcode rc = curl_url_set(h.get(), CURLUPART_URL, copy.c_str(), 0); rc != CURLUE_OK)
        return fail("invalid URL `" + copy + "`: " + curl_url_strerror(rc));
    CurlStr url, scheme;
    if (CURLUcode rc = curl_url_get(h.get(), CURLUPART_URL, &url.p, 0); rc != CURLUE_OK)
        return fail("invalid URL `" + copy + "`: " + curl_url_strerror(rc));
    if (CURLUcode rc = curl_url_get(h.get(), CURLUPART_SCHEME, &scheme.p, 0); rc != CURLUE_OK)
        return fail("invalid URL `" + copy + "`: " + curl_url_strerror(rc));
    // The parser decodes a host's percent escapes; one that decodes to a
    // control character or a space gives a text that no longer parses, and
    // an address is only kept in a form that reads back as itself.
    const std::string_view normal(url.p);
    for (char c : normal) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F)
            return fail("invalid URL `" + copy + "`: it names a control character or a space where an address "
                        "cannot hold one");
    }
    // A fresh handle, because a used one would resolve a relative text against the address it
    // already holds.
    std::unique_ptr<CURLU, UrlDeleter> again(curl_url());
    CurlStr reread;
    if (!again || curl_url_set(again.get(), CURLUPART_URL, url.p, 0) != CURLUE_OK ||
        curl_url_get(again.get(), CURLUPART_URL, &reread.p, 0) != CURLUE_OK || normal != reread.p)
        return fail("invalid URL `" + copy + "`: its normal form does not read back as the same address");
    return ParsedUrl{url.p, scheme.p};
}

std::string encode_version(std::string_view version) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : version) {
        auto c = static_cast<unsigned char>(ch);
        // For example "+" is 0x2B, so hex[2] and hex[11] follow the percent sign and "1.2.0+5"
        // becomes "1.2.0%2B5".
        if (c <= 0x1F || c == 0x7F || c == '+' || c >= 0x80) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else {
            out += ch;
        }
    }
    return out;
}

Result<ParsedUrl> fill_endpoint(std::string_view endpoint, std::string_view current_version,
                                const Target& target) {
    auto base = parse_url(endpoint);
    if (!base) return base;
    std::string text = base->text;
    const std::string version = encode_version(current_version);
    const std::string bundle = target.bundle_type();
    const std::pair<std::string_view, std::string_view> values[] = {
        {"current_version", version}, {"target", target.os}, {"arch", target.arch}, {"bundle_type", bundle}};
    // Only the version was encoded above; the other values go in as they are, and the final parse
    // judges the result.
    for (auto& [name, value] : values) replace_all(text, "%7B%7B" + std::string(name) + "%7D%7D", value);
    for (auto& [name, value] : values) replace_all(text, "{{" + std::string(name) + "}}", value);
    return parse_url(text);
}

Result<void> validate_endpoints(const std::vector<std::string>& endpoints) {
    // An empty list passes.
    for (const auto& endpoint : endpoints) {
        auto url = parse_url(endpoint);
        if (!url) return Error{url.error()};
        if (url->scheme != "https")
            return fail("The configured updater endpoint must use a secure protocol like `https`.");
    }
    return {};
}

}  // namespace brivane::updater
