#include "app/frame_witness.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "util/url.hpp"

namespace brivane {
namespace {

constexpr std::size_t kMaxReportBytes = 8192;
constexpr std::size_t kMaxOrigins = 32;      // a document and its ancestors
constexpr std::size_t kMaxPresent = 256;     // distinct origins kept per top document
constexpr std::size_t kMaxActivations = 64;  // kept within the activation time

// "scheme://host[:port]" of an http(s) address; empty for anything else.
std::string web_origin(std::string_view address) {
    auto parts = url::parse(address);
    if (!parts || parts->host.empty() || (parts->scheme != "http" && parts->scheme != "https")) return {};
    std::string origin = parts->scheme + "://" + parts->host;
    if (parts->port && *parts->port != url::default_port(parts->scheme))
        origin += ":" + std::to_string(*parts->port);
    return origin;
}

void add_unique(std::vector<std::string>& into, const std::string& origin) {
    if (std::find(into.begin(), into.end(), origin) == into.end()) into.push_back(origin);
}

}  // namespace

void FrameWitness::committed() {
    present_.clear();
    activations_.clear();
}

void FrameWitness::report(const platform::FrameReport& report, std::int64_t now_ms) {
    // A pop-up's documents share the opener's script world; they are judged
    // as the pop-up's, never as this view's.
    if (report.in_popup || report.origins.empty()) return;
    for (const auto& origin : report.origins) {
        // Past the bound every further origin is one that is not the
        // service's: the rules then treat the page as holding a foreign one.
        if (present_.size() < kMaxPresent) add_unique(present_, origin);
        else add_unique(present_, "null");
    }
    if (report.kind != platform::FrameReport::Kind::Activation) return;
    activations_.erase(std::remove_if(activations_.begin(), activations_.end(),
                                      [now_ms](const Activation& a) { return now_ms - a.at_ms > kActivationMs; }),
                       activations_.end());
    if (activations_.size() >= kMaxActivations) activations_.erase(activations_.begin());
    activations_.push_back({report.origins, now_ms});
}

platform::FrameFacts FrameWitness::facts(std::int64_t now_ms) const {
    platform::FrameFacts facts;
    facts.present = present_;
    // The latest first: the document the person acted in last leads.
    for (auto it = activations_.rbegin(); it != activations_.rend(); ++it) {
        if (now_ms - it->at_ms > kActivationMs || now_ms < it->at_ms) continue;
        for (const auto& origin : it->origins) add_unique(facts.activated, origin);
    }
    return facts;
}

std::optional<platform::FrameReport> read_frame_report(std::string_view text) {
    if (text.size() > kMaxReportBytes) return std::nullopt;
    const auto doc = nlohmann::json::parse(text, nullptr, false);
    if (!doc.is_object()) return std::nullopt;
    platform::FrameReport report;
    const auto kind = doc.find("kind");
    if (kind == doc.end() || !kind->is_string()) return std::nullopt;
    if (*kind == "document") report.kind = platform::FrameReport::Kind::Document;
    else if (*kind == "activation") report.kind = platform::FrameReport::Kind::Activation;
    else return std::nullopt;
    const auto origins = doc.find("origins");
    if (origins == doc.end() || !origins->is_array() || origins->empty() || origins->size() > kMaxOrigins)
        return std::nullopt;
    for (const auto& origin : *origins) {
        if (!origin.is_string()) return std::nullopt;
        report.origins.push_back(origin.get<std::string>());
    }
    const auto popup = doc.find("popup");
    if (popup != doc.end()) {
        if (!popup->is_boolean()) return std::nullopt;
        report.in_popup = popup->get<bool>();
    }
    return report;
}

std::optional<platform::FrameReport> read_posted_frame_report(std::string_view message, std::string_view key,
                                                              std::string_view source_url, bool top) {
    // A key too short to be secret proves nothing.
    if (key.size() < 16 || message.size() <= key.size() || message.compare(0, key.size(), key) != 0 ||
        message[key.size()] != ' ')
        return std::nullopt;
    auto report = read_frame_report(message.substr(key.size() + 1));
    if (!report) return std::nullopt;
    // The program's windows of this engine hold no pop-up's documents.
    if (report->in_popup) return std::nullopt;
    if (top != (report->origins.size() == 1)) return std::nullopt;
    const std::string source = web_origin(source_url);
    if (!source.empty() && report->origins.front() != source) return std::nullopt;
    return report;
}

std::optional<platform::FrameReport> frame_navigation_report(std::string_view target_url) {
    std::string origin = web_origin(target_url);
    if (origin.empty()) return std::nullopt;
    return platform::FrameReport{platform::FrameReport::Kind::Document, {std::move(origin)}, false};
}

}  // namespace brivane
