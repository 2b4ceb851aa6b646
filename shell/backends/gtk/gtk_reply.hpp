// The one-shot answer to one page call, callable from any thread: the answer
// is carried to the main loop, where the engine's reply object lives.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include <webkit/webkit.h>

#include "platform/platform.hpp"

namespace brivane::gtk {

class GtkWebViewHandle;

class GtkReply final : public platform::Reply {
public:
    // Takes a reference on `reply` and `context`. Main thread.
    GtkReply(WebKitScriptMessageReply* reply, JSCContext* context,
             std::weak_ptr<GtkWebViewHandle> view);
    ~GtkReply() override;
    GtkReply(const GtkReply&) = delete;
    GtkReply& operator=(const GtkReply&) = delete;

    void resolve(std::string json) override;
    void reject(std::string json) override;

private:
    void send(char kind, std::string json);

    WebKitScriptMessageReply* reply_;
    JSCContext* context_;
    std::weak_ptr<GtkWebViewHandle> view_;
    std::atomic<bool> answered_{false};
};

}  // namespace brivane::gtk
