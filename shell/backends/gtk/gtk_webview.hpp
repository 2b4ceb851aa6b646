// The platform webview over one WebKitWebView: document-start scripts, queued
// evaluation, the two load notifications and the page-to-shell channel.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <webkit/webkit.h>

#include "gtk_window.hpp"
#include "platform/platform.hpp"

namespace brivane::gtk {

// The name of the script message channel the shell's world posts calls on.
inline constexpr const char* kIpcChannel = "brivane";
// The script world of the shell's own: the channel's transport and key live
// there, out of the page's sight and reach.
inline constexpr const char* kShellWorld = "brivane-shell";

class GtkWebViewHandle final : public platform::WebView,
                               public std::enable_shared_from_this<GtkWebViewHandle> {
public:
    // `hooks` belongs to the backend and outlives every webview.
    GtkWebViewHandle(std::string label, GtkWindowHandle& window, WebKitWebView* view,
                     const platform::Hooks& hooks);
    ~GtkWebViewHandle() override;
    GtkWebViewHandle(const GtkWebViewHandle&) = delete;
    GtkWebViewHandle& operator=(const GtkWebViewHandle&) = delete;

    // Connects the engine's signals; call once the handle is owned by a shared_ptr.
    void attach();

    const std::string& label() const override { return label_; }
    platform::Window& window() override { return window_; }
    std::string url() const override;
    Result<void> evaluate(std::string script) override;
    Result<void> evaluate_in_shell_world(std::string script) override;
    std::uint64_t document() const override { return document_; }
    Result<void> toggle_devtools() override;

    WebKitWebView* web_view() const { return view_; }

    // Keeps an unanswered call's reply alive so the page's promise stays
    // pending, as a dropped call must; released when the document goes away.
    void park_reply(WebKitScriptMessageReply* reply);

private:
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static gboolean on_message(WebKitUserContentManager* manager, JSCValue* value,
                               WebKitScriptMessageReply* reply, gpointer self);
    void release_parked();

    std::string label_;
    GtkWindowHandle& window_;
    WebKitWebView* view_;  // owned by its GtkWindow; outlives this handle
    const platform::Hooks& hooks_;
    std::vector<WebKitScriptMessageReply*> parked_;  // at most kMaxParked
    std::uint64_t document_ = 1;  // a new number at each committed load
    gulong load_handler_ = 0;
    gulong message_handler_ = 0;
};

// The script every top-level document's shell world gets before any other:
// the transport that the channel's own script there builds on.
std::string ipc_transport_script();

}  // namespace brivane::gtk
