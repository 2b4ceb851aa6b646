// Delivers page calls to a channel the way the backend does: the
// sending page's document is committed first, which hands it a key, and its
// calls then arrive as "<key>\n<JSON>".
#pragma once

#include <functional>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "ipc/channel.hpp"
#include "util/result.hpp"

namespace brivane::test {

class ChannelDriver {
public:
    // For ChannelParts::make_key: distinct, predictable keys.
    std::function<Result<std::string>()> key_maker() {
        return [this] { return Result<std::string>(last_key_ = "key-" + std::to_string(++made_)); };
    }

    // Commits `page` in `webview` unless it is that webview's document already.
    void show(ipc::Channel& ipc_channel, platform::WebView& webview, const std::string& page) {
        Document& document = documents_[webview.label()];
        if (!document.key.empty() && document.page == page) return;
        ipc_channel.document_committed(webview, page);
        document = {page, last_key_};
    }

    // The text a call from `webview_label`'s current document carries.
    std::string text(const std::string& webview_label, const nlohmann::json& body) {
        return documents_[webview_label].key + "\n" + body.dump();
    }

    const std::string& key(const std::string& webview_label) { return documents_[webview_label].key; }

private:
    struct Document {
        std::string page, key;
    };
    std::map<std::string, Document> documents_;
    std::string last_key_;
    int made_ = 0;
};

}  // namespace brivane::test
