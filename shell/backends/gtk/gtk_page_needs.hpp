// Carries out the core's answers to what pages ask of their host: WebKit's
// permission requests (with the native question for microphone and camera),
// desktop notifications, downloads into the download folder and pop-up child
// windows. The engine answers none of these by itself in a useful way: it
// denies every permission, saves downloads silently over older files and
// opens no window for window.open. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "app/frame_witness.hpp"
#include "platform/page_needs.hpp"
#include "util/result.hpp"

namespace brivane::gtk {

// Ends the user agent of a pop-up child window's pages.
inline constexpr const char* kPopupAgentMark = " BrivanePopup";

class GtkPageNeeds {
public:
    using OpenWithSystem = std::function<Result<void>(const std::string& url)>;

    GtkPageNeeds(GtkApplication* app, OpenWithSystem open_with_system);
    ~GtkPageNeeds();
    GtkPageNeeds(const GtkPageNeeds&) = delete;
    GtkPageNeeds& operator=(const GtkPageNeeds&) = delete;

    void set_hooks(platform::PageNeedsHooks hooks) { hooks_ = std::move(hooks); }

    // `script` made to do nothing in a pop-up child window: the engine runs
    // the opener's document-start scripts in its related pages too.
    static std::string outside_popups(const std::string& script);

    // The initial notification permissions of every web process.
    void watch_context(WebKitWebContext* context);
    // Downloads of every view on this session.
    void watch_session(WebKitNetworkSession* session);
    // Permission requests, notifications, pop-ups and dropped files of a view of one of the
    // program's windows.
    void watch_view(WebKitWebView* view);

    // Carried out by the desktop notification of a saved download; `token`
    // names the notification and nothing else.
    void open_download(const std::string& token, bool in_folder);
    // A desktop notification of a page was activated.
    void activate_notification(const std::string& token);

    // Loads `uri` in `view` as the program's own load (its start, a
    // recovery), which may go to the program's own pages.
    static void load_as_program(WebKitWebView* view, const std::string& uri);

    const platform::PageNeedsHooks& hooks() const { return hooks_; }
    // A download finished and got its final name.
    void saved(const std::string& path);

    struct Download;  // one accepted download in progress

private:
    // One open question: its dialog and every request waiting for the answer
    // (a page may ask again before the person has answered).
    struct Question {
        GtkPageNeeds* owner = nullptr;
        WebKitWebView* view = nullptr;  // weak: cleared when the view goes
        platform::PermissionRequest what;
        std::vector<WebKitPermissionRequest*> requests;
        GtkWidget* dialog = nullptr;
    };

    // A page's notification on the desktop.
    struct Notification {
        WebKitNotification* notification = nullptr;
        WebKitWebView* view = nullptr;  // weak
        gulong closed_handler = 0;

        ~Notification() {
            if (view) g_object_remove_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&view));
            if (closed_handler) g_signal_handler_disconnect(notification, closed_handler);
            g_object_unref(notification);
        }
    };

    void watch(WebKitWebView* view, bool popup);
    static void on_view_gone(gpointer self, GObject* view);

    // The documents' own reports and the navigation rule (gtk_frames.cpp).
    void watch_frames(WebKitWebView* view);
    void watch_navigations(WebKitWebView* view);
    platform::FrameFacts frames_of(WebKitWebView* view) const;
    static void on_frame_report(WebKitUserContentManager* manager, JSCValue* value, gpointer self);
    static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self);
    gboolean judge_main_response(WebKitWebView* view, WebKitResponsePolicyDecision* decision);
    static void on_navigation_load(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    std::string committed_of(WebKitWebView* view) const;
    static bool is_popup(WebKitWebView* view);
    static std::string page_of(WebKitWebView* view);

    // Permissions (gtk_permissions.cpp).
    static gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                                          gpointer self);
    void ask(WebKitWebView* view, WebKitPermissionRequest* request, platform::PermissionRequest what);
    void answer(Question* question, bool allowed, bool decided);

    // Pop-ups (gtk_popups.cpp).
    static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
    GtkWidget* open_child(WebKitWebView* opener);

    // Downloads (gtk_downloads.cpp).
    static void on_download_started(WebKitNetworkSession* session, WebKitDownload* download,
                                    gpointer self);

    // Notifications (gtk_notifications.cpp).
    static gboolean on_show_notification(WebKitWebView* view, WebKitNotification* notification,
                                         gpointer self);
    static void on_initialize_notifications(WebKitWebContext* context, gpointer self);
    void install_actions();
    void remove_actions();
    void withdraw(const std::string& key, bool by_engine_id);

    GtkApplication* app_;
    OpenWithSystem open_with_system_;
    platform::PageNeedsHooks hooks_;
    std::vector<std::pair<GObject*, gulong>> global_handlers_;  // context and sessions
    std::vector<WebKitWebView*> views_;                       // watched and still alive
    std::vector<std::unique_ptr<Question>> questions_;
    std::map<std::string, platform::SavedFile> saved_;         // download notification's token -> file
    std::map<std::string, std::unique_ptr<Notification>> notifications_;  // by token
    // Per view of the program's windows: what its documents reported, the
    // address of its committed top document, the user gestures of its
    // latest navigations and how many of its pop-ups are open.
    struct ViewState {
        FrameWitness witness;
        std::string committed;
        std::vector<std::pair<std::string, bool>> gestures;  // address -> a click or key behind it
        int open_popups = 0;
        WebKitWebView* opener = nullptr;  // of a pop-up: the view that opened it (compared, never used)
        WebKitUserContentManager* reports = nullptr;  // whose report handler is this view's
    };
    std::map<WebKitWebView*, ViewState> view_states_;
};

}  // namespace brivane::gtk
