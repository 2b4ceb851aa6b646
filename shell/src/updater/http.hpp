// The update service's HTTPS client (libcurl): one fresh client per request,
// the system trust store with peer and host verification, up to 10 redirects
// (to https only), no cookies, no compression, proxies from the environment,
// and a body read in chunks up to a size limit. Addresses other than https are
// refused. There is no overall time limit (a large package on a slow line
// takes what it takes), but a connection that is not made within the stall
// time, or a transfer that moves less than kLowSpeedBytesPerSecond for that
// long, ends the request.
#pragma once

#include <cstddef>
#include <string>

namespace brivane::updater {

// Below this rate for the whole stall time, a transfer counts as stalled.
inline constexpr long kLowSpeedBytesPerSecond = 1024;
// Error pages are read no further than this; only their status matters.
inline constexpr std::size_t kMaxErrorBody = std::size_t{64} << 10;

struct HttpOptions {
    // Tests only: a PEM trust anchor used instead of the system trust store.
    std::string ca_file;
    // Largest body kept in memory; a longer body is a read failure.
    std::size_t max_body = 0;
    // Connect time-out and the window of the low-speed limit.
    long stall_seconds = 30;
};

struct HttpOutcome {
    enum class Kind {
        Ok,          // a final status arrived; body kept only for 2xx
        ClientError, // the client could not be built
        Transport,   // name resolution, connection, TLS, redirects, I/O or a stall before the body
        Body,        // the body of a 2xx answer could not be read in full (or stalled)
    };
    Kind kind = Kind::Ok;
    long status = 0;
    std::string body;
    std::string message;  // for the failures
};

// GET `url` with exactly the Accept and User-Agent headers of the updater.
HttpOutcome http_get(const std::string& url, const char* accept, const HttpOptions& options);

// The User-Agent product token of the update service.
const std::string& user_agent();

// "Not Found" for 404; "<unknown status code>" for codes without a phrase.
const char* reason_phrase(long status);

}  // namespace brivane::updater
