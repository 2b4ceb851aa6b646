/*
 * Serves requests of the local scheme by running the handler on a GTask worker thread and giving
 * the result to WebKit on the main thread. A request passes through on_request, answer_on_worker
 * and finish_on_main in that order, carried by a Job that the task owns. The mutex guards only the
 * handler pointer; it isn't held while a handler runs, so several requests can be in the handler
 * at once.
 */
#include "local_origin.hpp"

#include <libsoup/soup.h>

namespace brivane::gtk {
namespace {

// Carries one request across the threads without a lock: the worker fills `response` before the
// task returns, and the main thread reads it only after that. The shared pointer keeps the handler
// alive even if set_handler() replaces it meanwhile.
struct Job {
    std::shared_ptr<const platform::LocalHandler> handler;
    std::string url;
    platform::Response response;
};

void answer_on_worker(GTask* task, gpointer, gpointer data, GCancellable*) {
    auto* job = static_cast<Job*>(data);
    // Two cases lead to the 500: no handler was set, or the one set is an empty function, which
    // would throw if called.
    if (job->handler && *job->handler) {
        job->response = (*job->handler)(job->url);
    } else {
        job->response = {500, {{"Content-Type", "text/plain"}}, "no local page service"};
    }
    g_task_return_boolean(task, TRUE);
}

// Back on the main thread: hand the answer to the engine.
void finish_on_main(GObject*, GAsyncResult* result, gpointer data) {
    auto* request = static_cast<WebKitURISchemeRequest*>(data);
    auto* job = static_cast<Job*>(g_task_get_task_data(G_TASK(result)));
    const platform::Response& r = job->response;

    // g_bytes_new copies the body, so the stream stays valid after the task has freed the Job.
    GBytes* bytes = g_bytes_new(r.body.data(), r.body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(r.body.size()));
    const auto status = static_cast<guint>(r.status);
    webkit_uri_scheme_response_set_status(response, status, soup_status_get_phrase(status));
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : r.headers) {
        soup_message_headers_append(headers, name.c_str(), value.c_str());
        if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
            webkit_uri_scheme_response_set_content_type(response, value.c_str());
        }
    }
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);

    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
    g_object_unref(request);
}

}  // namespace

void LocalOrigin::set_handler(platform::LocalHandler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::make_shared<const platform::LocalHandler>(std::move(handler));
}

std::shared_ptr<const platform::LocalHandler> LocalOrigin::handler() const {
    std::lock_guard lock(mutex_);
    return handler_;
}

void LocalOrigin::register_with(WebKitWebContext* context) {
    if (registered_) return;
    registered_ = true;
    // `this` is passed as a bare pointer with no destroy notify, so the object must outlive the
    // requests the context can send.
    webkit_web_context_register_uri_scheme(context, kLocalScheme, on_request, this, nullptr);
    // A secure, CORS-enabled origin: the launcher runs script as a secure
    // context and may load https images (the connectivity probe) without
    // mixed-content blocking.
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, kLocalScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kLocalScheme);
}

void LocalOrigin::on_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<LocalOrigin*>(data);
    auto* job = new Job{self->handler(), webkit_uri_scheme_request_get_uri(request), {}};
    // This reference keeps the request alive until finish_on_main, which drops it after answering.
    g_object_ref(request);
    // The packaged pages are decompressed per request: keep that off the loop.
    GTask* task = g_task_new(nullptr, nullptr, finish_on_main, request);
    g_task_set_task_data(task, job, [](gpointer p) { delete static_cast<Job*>(p); });
    g_task_run_in_thread(task, answer_on_worker);
    g_object_unref(task);
}

}  // namespace brivane::gtk
