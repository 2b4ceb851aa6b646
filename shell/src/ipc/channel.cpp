#include "ipc/channel.hpp"

#include <nlohmann/json.hpp>

#include <map>

#include "ipc/call_text.hpp"
#include "ipc/channel_scripts.hpp"
#include "ipc/command_table.hpp"
#include "ipc/document_key.hpp"
#include "ipc/unanswered_log.hpp"
#include "util/json_text.hpp"
#include "util/url.hpp"

namespace brivane::ipc {
namespace {

using nlohmann::json;

// A key is never longer than this; a call's text says where its key ends
// within this many characters or is not a call of this channel's.
constexpr std::size_t kMaxKeyLength = 128;

const json* member(const json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

class PageChannel final : public Channel {
public:
    explicit PageChannel(ChannelParts parts)
        : backend_(parts.backend),
          make_key_(parts.make_key ? std::move(parts.make_key) : make_document_key),
          permissions_(std::move(parts.tables)),
          log_line_(parts.log_line),
          unanswered_(std::move(parts.log_line)),
          local_origin_(url::parse(backend_.local_origin())),
          commands_(std::move(parts.commands)) {}

    void document_committed(platform::WebView& webview, const std::string& url) override {
        Document& document = documents_[webview.label()];
        auto key = make_key_();
        document.url = url;
        document.key = key ? std::move(*key) : std::string();
        if (!key) {
            // Without a key this document's calls all go unanswered; the
            // window still shows it.
            log_line_("ipc: no key for the new document: " + key.error());
            return;
        }
        if (auto delivered = webview.evaluate_in_shell_world(key_delivery_script(document.key));
            !delivered) {
            log_line_("ipc: cannot hand the new document its key: " + delivered.error());
        }
    }

    void handle(platform::IpcMessage message) override {
        // "<key>\n<JSON>": the key is checked before anything is parsed.
        const std::string_view payload = message.payload;
        const auto cut = payload.substr(0, kMaxKeyLength + 1).find('\n');
        const auto document = documents_.find(message.webview_label);
        if (cut == std::string_view::npos || document == documents_.end() ||
            document->second.key.empty() ||
            !same_key(document->second.key, payload.substr(0, cut))) {
            // Unanswered: the sender is a document that has been replaced, or
            // nothing of this channel's at all.
            unanswered_.note("with a wrong key");
            return;
        }
        const std::string page_url = document->second.url;
        auto reply = std::move(message.reply);
        if (!reply) return;

        auto text = bounded_call_text(payload.substr(cut + 1));
        if (!text) {
            reply->reject(json_text_string(text.error()));
            return;
        }
        const json call = json::parse(*text, nullptr, false);
        if (!call.is_object()) {
            reply->reject(json_text_string("Invalid command call: not a JSON object"));
            return;
        }
        const json* cmd = member(call, "cmd");
        if (!cmd || !cmd->is_string()) {
            reply->reject(json_text_string("Invalid command call: cmd must be a text"));
            return;
        }
        const std::string name = cmd->get<std::string>();
        const json* args_member = member(call, "args");
        const json args = args_member ? *args_member : json::object();

        // The address the engine committed the sending document at decides;
        // neither where the window is going now nor what the page wrote into
        // its message does.
        const acl::PageOrigin page{is_local(page_url), page_url};
        const acl::Access access =
            permissions_.check(name, message.window_label, message.webview_label, page);
        if (!access.allowed) {
            reply->reject(json_text_string("Command " + name + " not allowed by ACL"));
            return;
        }

        const Handler* handler = commands_.find(name);
        if (!handler) {
            reply->reject(json_text_string("Command " + name + " not found"));
            return;
        }
        (*handler)(Call{name, args,
                        Caller{message.window_label, message.webview_label, message.document},
                        permissions_.scopes(access.scopes), std::move(reply)});
    }

private:
    bool is_local(const std::string& document_url) const {
        if (!local_origin_) return false;
        auto page = url::parse(document_url);
        return page && url::same_origin(*page, *local_origin_) && !page->userinfo;
    }

    struct Document {
        std::string key;  // empty: none could be made; nothing is answered
        std::string url;  // as committed
    };

    platform::Backend& backend_;
    const std::function<Result<std::string>()> make_key_;
    std::map<std::string, Document> documents_;  // by webview label: the current document
    const acl::Permissions permissions_;
    const std::function<void(std::string_view)> log_line_;
    UnansweredLog unanswered_;
    const std::optional<url::Parts> local_origin_;
    const CommandTable commands_;
};

}  // namespace

std::unique_ptr<Channel> make_channel(ChannelParts parts) {
    return std::make_unique<PageChannel>(std::move(parts));
}

}  // namespace brivane::ipc
