/*
 * Runs one blocking GET per call on a libcurl easy handle and sorts the result into an
 * HttpOutcome. http_get sets the options and calls curl_easy_perform, which feeds the answer to
 * on_body; that callback decides at the first chunk whether the body is kept. Both share a Sink,
 * whose flags afterwards tell a broken answer body from a request that failed earlier. An error
 * status is no failure at this level: it comes back as Kind::Ok with the status set and no body.
 */
#include "updater/http.hpp"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include "settings/product_values.hpp"

namespace brivane::updater {
namespace {

struct EasyDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

bool global_init() {
    static std::once_flag once;
    static bool ok = false;
    // Concurrent first callers wait here until the single attempt is over, so ok can be read
    // without a lock. A failure is remembered as well: later calls return false without trying
    // again.
    std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ok;
}

// The lower-case name wins, and a variable set to nothing counts as unset. The pointer refers to
// the environment itself, so it must be used before the environment changes.
const char* env(const char* lower, const char* upper) {
    if (const char* v = std::getenv(lower); v && *v) return v;
    if (const char* v = std::getenv(upper); v && *v) return v;
    return nullptr;
}

// The proxy for an address, from the standard variables in either case.
// Spelled out here rather than left to libcurl, which reads some of them in
// lower case only.
std::string proxy_for(const std::string& url) {
    const bool https = url.rfind("https:", 0) == 0;
    // The variable for the scheme goes before all_proxy, which is only a fallback.
    const char* proxy = https ? env("https_proxy", "HTTPS_PROXY") : env("http_proxy", "HTTP_PROXY");
    if (!proxy) proxy = env("all_proxy", "ALL_PROXY");
    return proxy ? proxy : "";
}

// State of one transfer, shared by http_get and on_body. The first chunk sets started and fixes
// keep for the rest of the transfer; body never grows beyond limit.
struct Sink {
    CURL* easy = nullptr;
    std::size_t limit = 0;
    std::string body;
    bool started = false;
    bool keep = false;
    bool too_large = false;
    std::size_t skipped = 0;  // bytes of an error page read and dropped
};

// The write callback of libcurl, called for each chunk as it arrives. Returning a number other
// than n makes libcurl abort the transfer with a write error, which is how both size limits end a
// request.
size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    // The status can be judged now because libcurl drops the bodies of redirects it follows, so
    // the first chunk belongs to the final answer.
    if (!sink->started) {
        sink->started = true;
        long status = 0;
        curl_easy_getinfo(sink->easy, CURLINFO_RESPONSE_CODE, &status);
        sink->keep = status >= 200 && status <= 299;
        // Stays negative when the server announces no length; the body then grows chunk by chunk.
        // An announced length above the limit is not refused here but by the check on the bytes
        // that really arrive.
        curl_off_t length = -1;
        curl_easy_getinfo(sink->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        // One allocation for the announced size, so a large package does not
        // pass through a chain of doubling copies.
        if (sink->keep && length > 0 && static_cast<std::size_t>(length) <= sink->limit)
            sink->body.reserve(static_cast<std::size_t>(length));
    }
    if (!sink->keep) {
        // An error page: nobody reads it, and an endless one must not hold
        // the request open. Its status is all the caller needs.
        sink->skipped += n;
        // Exactly kMaxErrorBody bytes, 65536, still pass; the chunk that goes beyond them ends the
        // transfer. http_get then returns the status without an error.
        return sink->skipped > kMaxErrorBody ? 0 : n;
    }
    // Subtracting avoids the overflow a sum could have, and the difference cannot wrap because
    // body never exceeds limit. With a limit of 10 and 8 bytes held, a chunk of 2 is taken and one
    // of 3 ends the transfer. A limit of 0, the default of max_body, refuses any 2xx body that is
    // not empty.
    if (n > sink->limit - sink->body.size()) {
        sink->too_large = true;
        return 0;
    }
    sink->body.append(data, n);
    return n;
}

}  // namespace

const std::string& user_agent() {
    // Built once on first use, so the returned reference stays valid for later calls.
    static const std::string ua = std::string("brivane-updater/") + product::kVersion;
    return ua;
}

HttpOutcome http_get(const std::string& url, const char* accept, const HttpOptions& options) {
    HttpOutcome out;
    auto client_error = [&](const char* what) {
        out.kind = HttpOutcome::Kind::ClientError;
        out.message = std::string("error building the HTTP client: ") + what;
        return out;
    };
    if (url.rfind("https://", 0) != 0) {
        out.kind = HttpOutcome::Kind::Transport;
        out.message = "error sending request for url (" + url + "): only https addresses are fetched";
        return out;
    }
    if (!global_init()) return client_error("the TLS library could not be initialised");
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) return client_error("out of memory");
    CURL* h = easy.get();

    std::unique_ptr<curl_slist, ListDeleter> headers;
    auto add_header = [&](const std::string& line) {
        curl_slist* next = curl_slist_append(headers.get(), line.c_str());
        // The returned pointer is the head of the whole list, normally the head already owned. It
        // must be released before the reset, or unique_ptr would free nodes that are still in use.
        // On failure the old list is untouched and stays owned.
        if (next) {
            (void)headers.release();
            headers.reset(next);
        }
        return next != nullptr;
    };
    if (!add_header(std::string("Accept: ") + accept)) return client_error("out of memory");

    // libcurl copies string options but keeps bare pointers to the sink, the error buffer and the
    // header list, so all three must stay alive while the transfer runs.
    Sink sink;
    sink.easy = h;
    sink.limit = options.max_body;
    char errbuf[CURL_ERROR_SIZE] = {};
    const std::string proxy = proxy_for(url);
    const char* no_proxy = env("no_proxy", "NO_PROXY");

    // The chain ends at the first refused option, and then no request is sent, so a transfer never
    // runs with, say, the protocol limit or the verification missing. curl_easy_setopt is variadic
    // and reads numeric options as long, hence the L suffixes and the type of stall_seconds; a
    // plain int would be undefined behaviour. CURLOPT_NOSIGNAL keeps time-outs from using signals,
    // which would affect the whole process.
    bool ok = curl_easy_setopt(h, CURLOPT_URL, url.c_str()) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_PROXY_SSL_VERIFYPEER, 1L) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_PROXY_SSL_VERIFYHOST, 2L) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, options.stall_seconds) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytesPerSecond) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, options.stall_seconds) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_USERAGENT, user_agent().c_str()) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_PROXY, proxy.c_str()) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf) == CURLE_OK;
    if (ok && no_proxy) ok = curl_easy_setopt(h, CURLOPT_NOPROXY, no_proxy) == CURLE_OK;
#if defined(_WIN32)
    // Lets a libcurl built with OpenSSL take its trust anchors from the Windows certificate store.
    if (ok) ok = curl_easy_setopt(h, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA)) == CURLE_OK;
#endif
    // TLS to an https proxy is verified apart from TLS to the server, so the trust anchor has to
    // be set for both.
    if (ok && !options.ca_file.empty())
        ok = curl_easy_setopt(h, CURLOPT_CAINFO, options.ca_file.c_str()) == CURLE_OK &&
             curl_easy_setopt(h, CURLOPT_PROXY_CAINFO, options.ca_file.c_str()) == CURLE_OK;
    if (!ok) return client_error("an option was refused");

    const CURLcode rc = curl_easy_perform(h);
    // Read before rc is examined, since a transfer that broke may already have a status. It is 0
    // when no answer arrived.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &out.status);
    // An error page that was cut off, stalled or broke: its status is the answer.
    if (rc != CURLE_OK && sink.started && !sink.keep) return out;
    if (rc != CURLE_OK) {
        std::string detail = curl_easy_strerror(rc);
        // The buffer starts zeroed, so an empty one means libcurl had no detail beyond the general
        // text.
        if (errbuf[0]) detail += std::string(" (") + errbuf + ")";
        // One code covers both the connect time-out and the low-speed limit. The time at which the
        // TLS handshake was done stays 0 if it never completed, and that tells the two apart. With
        // the default window the second text reads "no secure connection within 30 seconds".
        if (rc == CURLE_OPERATION_TIMEDOUT) {
            curl_off_t connected = 0;
            curl_easy_getinfo(h, CURLINFO_APPCONNECT_TIME_T, &connected);
            const std::string window = std::to_string(options.stall_seconds) + " seconds";
            detail = connected > 0 ? "the transfer stalled: less than " + std::to_string(kLowSpeedBytesPerSecond) +
                                         " bytes per second for " + window
                                   : "no secure connection within " + window;
        }
        // Tested first, because started and keep are set in this case too and detail would only
        // speak of a write error.
        if (sink.too_large) {
            out.kind = HttpOutcome::Kind::Body;
            out.message = "error reading response body from " + url + ": larger than the limit of " +
                          std::to_string(options.max_body) + " bytes";
        } else if (sink.started && sink.keep) {
            out.kind = HttpOutcome::Kind::Body;
            out.message = "error reading response body from " + url + ": " + detail;
        } else {
            // Also reached after more than 10 redirects, after a redirect to another protocol, and
            // when a 2xx answer breaks before its first body byte. The status may then be nonzero
            // although the request failed.
            out.kind = HttpOutcome::Kind::Transport;
            out.message = "error sending request for url (" + url + "): " + detail;
        }
        return out;
    }
    if (out.status >= 200 && out.status <= 299) out.body = std::move(sink.body);
    return out;
}

// The phrase comes from this table and not from the server, as HTTP/2 sends none. The strings are
// literals, so the pointer never expires.
const char* reason_phrase(long status) {
    switch (status) {
        case 100: return "Continue";
        case 101: return "Switching Protocols";
        case 102: return "Processing";
        case 103: return "Early Hints";
        case 200: return "OK";
        case 201: return "Created";
        case 202: return "Accepted";
        case 203: return "Non Authoritative Information";
        case 204: return "No Content";
        case 205: return "Reset Content";
        case 206: return "Partial Content";
        case 207: return "Multi-Status";
        case 208: return "Already Reported";
        case 226: return "IM Used";
        case 300: return "Multiple Choices";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 304: return "Not Modified";
        case 305: return "Use Proxy";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 402: return "Payment Required";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 406: return "Not Acceptable";
        case 407: return "Proxy Authentication Required";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 410: return "Gone";
        case 411: return "Length Required";
        case 412: return "Precondition Failed";
        case 413: return "Payload Too Large";
        case 414: return "URI Too Long";
        case 415: return "Unsupported Media Type";
        case 416: return "Range Not Satisfiable";
        case 417: return "Expectation Failed";
        case 418: return "I'm a teapot";
        case 421: return "Misdirected Request";
        case 422: return "Unprocessable Entity";
        case 423: return "Locked";
        case 424: return "Failed Dependency";
        case 426: return "Upgrade Required";
        case 428: return "Precondition Required";
        case 429: return "Too Many Requests";
        case 431: return "Request Header Fields Too Large";
        case 451: return "Unavailable For Legal Reasons";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        case 505: return "HTTP Version Not Supported";
        case 506: return "Variant Also Negotiates";
        case 507: return "Insufficient Storage";
        case 508: return "Loop Detected";
        case 510: return "Not Extended";
        case 511: return "Network Authentication Required";
        // Covers status 0 as well as gaps in the table such as 306 and 425.
        default: return "<unknown status code>";
    }
}

}  // namespace brivane::updater
