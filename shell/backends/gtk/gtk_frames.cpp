// What the documents of a view say about themselves, and the rule for where
// a view may go. The engine does not name the frame that asks for a
// permission, a download or a pop-up, nor the frame that navigates a
// window: a small script in a world of the program's own (frame_report.js),
// which runs in every frame where no page script can reach it, reports each
// document's origin and the person's clicks and keys in it; the core judges
// by those reports. Every navigation of any frame passes the core's rule for
// the program's own pages; a window's top document passes the rule for
// where a service page's window may go when its response comes. A refused
// navigation goes nowhere and says why on standard error.
#include <cstdio>

#include "gtk_page_needs.hpp"
#include "backends/gtk/frame_report.js.hpp"
#include "util/json_text.hpp"

namespace brivane::gtk {
namespace {

constexpr const char* kReportWorld = "brivane-frames";
constexpr const char* kReportHandler = "brivaneFrames";
constexpr const char* kProgramLoad = "brivane-program-load";
constexpr std::size_t kKeptGestures = 16;

std::int64_t now_ms() { return g_get_monotonic_time() / 1000; }

std::string frame_report_script() {
    return "(" + std::string(kFrameReportScript) + ")(" + json_string(kReportHandler) + ", " +
           json_string(kPopupAgentMark) + ");";
}

}  // namespace

void GtkPageNeeds::load_as_program(WebKitWebView* view, const std::string& uri) {
    g_object_set_data_full(G_OBJECT(view), kProgramLoad, g_strdup(uri.c_str()), g_free);
    webkit_web_view_load_uri(view, uri.c_str());
}

void GtkPageNeeds::watch_frames(WebKitWebView* view) {
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
    ViewState& state = view_states_[view];
    state.reports = manager;
    const std::string source = frame_report_script();
    WebKitUserScript* script = webkit_user_script_new_for_world(
        source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
        kReportWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
    webkit_user_content_manager_register_script_message_handler(manager, kReportHandler, kReportWorld);
    const gulong handler = g_signal_connect(manager, (std::string("script-message-received::") + kReportHandler).c_str(),
                                            G_CALLBACK(on_frame_report), this);
    global_handlers_.emplace_back(G_OBJECT(g_object_ref(manager)), handler);
}

void GtkPageNeeds::watch_navigations(WebKitWebView* view) {
    view_states_[view];
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_navigation_load), this);
}

platform::FrameFacts GtkPageNeeds::frames_of(WebKitWebView* view) const {
    auto it = view_states_.find(view);
    if (it == view_states_.end()) return {};
    return it->second.witness.facts(now_ms());
}

std::string GtkPageNeeds::committed_of(WebKitWebView* view) const {
    auto it = view_states_.find(view);
    return it == view_states_.end() ? std::string() : it->second.committed;
}

void GtkPageNeeds::on_frame_report(WebKitUserContentManager* manager, JSCValue* value, gpointer data) {
    auto* self = static_cast<GtkPageNeeds*>(data);
    if (!jsc_value_is_string(value) || !self->hooks_.read_frame_report) return;
    gchar* text = jsc_value_to_string(value);
    const auto report = self->hooks_.read_frame_report(text ? text : "");
    g_free(text);
    if (!report) return;
    for (auto& [view, state] : self->view_states_) {
        if (state.reports == manager) state.witness.report(*report, now_ms());
    }
}

gboolean GtkPageNeeds::on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                        WebKitPolicyDecisionType type, gpointer data) {
    auto* self = static_cast<GtkPageNeeds*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return self->judge_main_response(view, WEBKIT_RESPONSE_POLICY_DECISION(decision));
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* target = request ? webkit_uri_request_get_uri(request) : nullptr;
    if (!target) return FALSE;

    platform::NavigationRequest navigation;
    navigation.current_url = self->committed_of(view);
    navigation.target_url = target;
    navigation.back_forward =
        webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_BACK_FORWARD;
    const char* program = static_cast<const char*>(g_object_get_data(G_OBJECT(view), kProgramLoad));
    navigation.by_program = program && navigation.target_url == program;
    if (navigation.by_program) g_object_set_data(G_OBJECT(view), kProgramLoad, nullptr);

    if (self->hooks_.refuse_navigation) {
        if (auto why = self->hooks_.refuse_navigation(navigation)) {
            std::fprintf(stderr, "navigation: %s\n", why->c_str());
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
    }
    // Kept for the top document's rule when its response comes: the engine
    // tells whether a click or key is behind a navigation only here. A step
    // in the window's history and the program's own loads go where the
    // window went before or where the program sends it.
    auto it = self->view_states_.find(view);
    if (it != self->view_states_.end()) {
        auto& gestures = it->second.gestures;
        if (gestures.size() >= kKeptGestures) gestures.erase(gestures.begin());
        gestures.emplace_back(navigation.target_url, webkit_navigation_action_is_user_gesture(action) ||
                                                         navigation.back_forward || navigation.by_program);
    }
    return FALSE;
}

// The engine tells a top document's navigation from a frame's only by its
// response (the address it reports for the view changes later): judged
// there, after every redirect, before anything of it is shown.
gboolean GtkPageNeeds::judge_main_response(WebKitWebView* view, WebKitResponsePolicyDecision* decision) {
    if (!webkit_response_policy_decision_is_main_frame_main_resource(decision)) return FALSE;
    auto it = view_states_.find(view);
    if (it == view_states_.end() || is_popup(view) || !hooks_.refuse_main_navigation) return FALSE;
    ViewState& state = it->second;
    WebKitURIRequest* request = webkit_response_policy_decision_get_request(decision);
    const char* target = request ? webkit_uri_request_get_uri(request) : nullptr;
    if (!target) return FALSE;
    platform::MainNavigation navigation;
    navigation.current_url = state.committed;
    navigation.target_url = target;
    for (auto g = state.gestures.rbegin(); g != state.gestures.rend(); ++g) {
        if (g->first == navigation.target_url) {
            navigation.user_gesture = g->second;
            break;
        }
    }
    navigation.popup_open = state.open_popups > 0;
    navigation.frames = state.witness.facts(now_ms());
    auto why = hooks_.refuse_main_navigation(navigation);
    if (!why) return FALSE;
    std::fprintf(stderr, "navigation: %s\n", why->c_str());
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    return TRUE;
}

void GtkPageNeeds::on_navigation_load(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    auto* self = static_cast<GtkPageNeeds*>(data);
    auto it = self->view_states_.find(view);
    if (it == self->view_states_.end()) return;
    const char* uri = webkit_web_view_get_uri(view);
    it->second.committed = uri ? uri : "";
    it->second.witness.committed();
}

}  // namespace brivane::gtk
