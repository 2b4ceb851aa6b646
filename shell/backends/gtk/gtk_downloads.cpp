// Downloads: refused unless the core accepts the page that started them;
// an accepted one is written by the engine into a hidden temporary file of
// the download folder and given its final name by the core once complete.
// Left alone, the engine saves silently into the download folder (or the
// home folder) and a second file of the same name replaces the first.
#include <glib/gstdio.h>

#include <cstdio>

#include "gtk_page_needs.hpp"

namespace brivane::gtk {

struct GtkPageNeeds::Download {
    GtkPageNeeds* owner = nullptr;
    std::string folder;
    std::string temp;       // empty until the destination is decided
    std::string suggested;  // the engine's suggestion, from the response or the page
    bool failed = false;

    void remove_partial() const {
        if (temp.empty()) return;
        g_remove(temp.c_str());
        // The engine's own partial file beside the destination.
        g_remove((temp + ".wkdownload").c_str());
    }
};

namespace {

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
    auto* state = static_cast<GtkPageNeeds::Download*>(data);
    const auto& hooks = state->owner->hooks();
    const char* desktop = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    state->folder = hooks.download_folder(desktop ? desktop : "", g_get_home_dir());
    state->suggested = suggested ? suggested : "";
    if (g_mkdir_with_parents(state->folder.c_str(), 0755) != 0) {
        std::fprintf(stderr, "download: cannot create %s\n", state->folder.c_str());
        webkit_download_cancel(download);
        return TRUE;
    }
    auto temp = hooks.download_temp(state->folder);
    if (!temp) {
        std::fprintf(stderr, "download: %s\n", temp.error().c_str());
        webkit_download_cancel(download);
        return TRUE;
    }
    state->temp = *temp;
    // The temporary file exists (it reserves the name); the engine writes
    // over it and renames its own partial file onto it when complete.
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, state->temp.c_str());
    return TRUE;
}

void on_failed(WebKitDownload*, GError*, gpointer data) {
    static_cast<GtkPageNeeds::Download*>(data)->failed = true;
}

void on_finished(WebKitDownload*, gpointer data) {
    auto* state = static_cast<GtkPageNeeds::Download*>(data);
    if (state->failed || state->temp.empty()) {
        state->remove_partial();
        return;
    }
    auto placed = state->owner->hooks().place_download(state->temp, state->folder, state->suggested);
    if (!placed) {
        std::fprintf(stderr, "download: %s\n", placed.error().c_str());
        state->remove_partial();
        return;
    }
    state->owner->saved(*placed);
}

}  // namespace

void GtkPageNeeds::watch_session(WebKitNetworkSession* session) {
    const gulong handler =
        g_signal_connect(session, "download-started", G_CALLBACK(on_download_started), this);
    global_handlers_.emplace_back(G_OBJECT(g_object_ref(session)), handler);
}

void GtkPageNeeds::on_download_started(WebKitNetworkSession*, WebKitDownload* download, gpointer data) {
    auto* self = static_cast<GtkPageNeeds*>(data);
    WebKitWebView* view = webkit_download_get_web_view(download);
    WebKitURIRequest* source = webkit_download_get_request(download);
    const char* source_url = source ? webkit_uri_request_get_uri(source) : nullptr;
    const platform::DownloadRequest request{page_of(view), view && is_popup(view), source_url ? source_url : "",
                                            view ? self->frames_of(view) : platform::FrameFacts{}};
    if (!view || !self->hooks_.accept_download || !self->hooks_.accept_download(request)) {
        // Cancelled before a destination exists: nothing is written.
        // A data: address may be long: the line names its start only.
        std::fprintf(stderr, "download: refused %.200s from %.200s: not started by the person in a service document\n",
                     request.source_url.c_str(), request.page_url.c_str());
        webkit_download_cancel(download);
        return;
    }
    auto* state = new Download{self, {}, {}, {}, false};
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), state);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), state);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), state);
    // The state lives as long as the download object.
    g_object_set_data_full(G_OBJECT(download), "brivane-download", state,
                           [](gpointer p) { delete static_cast<Download*>(p); });
}

}  // namespace brivane::gtk
