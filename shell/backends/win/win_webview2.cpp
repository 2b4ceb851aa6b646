#include "win_webview2.hpp"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <WebView2.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>

#include "app/page_needs_policy.hpp"
#include "util/json_text.hpp"
#include "win_backend.hpp"
#include "win_process.hpp"
#include "win_text.hpp"

namespace brivane::win {
namespace {

// One COM handler around a function: WebView2's completion and event
// handlers all have a single Invoke.
template <typename Interface, const IID* Iid, typename... Args>
class Handler final : public Interface {
public:
    explicit Handler(std::function<HRESULT(Args...)> fn) : fn_(std::move(fn)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, *Iid)) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return fn_(args...); }

private:
    std::atomic<ULONG> refs_{1};
    std::function<HRESULT(Args...)> fn_;
};

template <typename Interface, const IID* Iid, typename... Args, typename F>
Interface* handler(F fn) {
    return new Handler<Interface, Iid, Args...>(std::function<HRESULT(Args...)>(std::move(fn)));
}

// A COM pointer released on every way out.
template <typename T>
class Com {
public:
    Com() = default;
    explicit Com(T* p) : p_(p) {}
    Com(const Com& other) : p_(other.p_) { if (p_) p_->AddRef(); }
    Com& operator=(Com other) { std::swap(p_, other.p_); return *this; }
    ~Com() { if (p_) p_->Release(); }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T** put() { if (p_) p_->Release(); p_ = nullptr; return &p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

std::string take(LPWSTR text) {
    if (!text) return {};
    std::string out = narrow(text);
    ::CoTaskMemFree(text);
    return out;
}

std::filesystem::path program_folder() {
    std::wstring path(MAX_PATH, L'\0');
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(n);
    return std::filesystem::path(path).parent_path();
}

using CreateEnvironmentFn = HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                                     ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
using VersionFn = HRESULT(STDAPICALLTYPE*)(PCWSTR, LPWSTR*);

// The loader ships beside the program; it is loaded from there by its full
// path, never searched for.
HMODULE loader() {
    static HMODULE module = ::LoadLibraryExW((program_folder() / L"WebView2Loader.dll").c_str(), nullptr,
                                             LOAD_WITH_ALTERED_SEARCH_PATH);
    return module;
}

template <typename Fn>
Fn loader_function(const char* name) {
    HMODULE module = loader();
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name))) : nullptr;
}

// The per-user local application-data folder, below it the program's own.
std::filesystem::path user_data_folder(const std::string& identifier) {
    PWSTR base = nullptr;
    std::filesystem::path out;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &base)) && base)
        out = std::filesystem::path(base) / widen(identifier) / L"WebView2";
    ::CoTaskMemFree(base);
    return out;
}

// The shell's transport and its scripts, in the top document only: WebView2
// runs document-created scripts in every frame. The transport's functions are
// taken before any script of the page runs, so a page replacing them later
// reaches nothing; who sent a call is told by its per-document key alone.
std::string top_document_script(const std::vector<std::string>& page_scripts,
                                const std::vector<std::string>& shell_scripts) {
    std::string script =
        "(function () {\n"
        "  if (window !== window.top) return;\n"
        "  var webview = window.chrome && window.chrome.webview;\n"
        "  if (webview) {\n"
        "    var post = webview.postMessage.bind(webview);\n"
        "    var listen = webview.addEventListener.bind(webview);\n"
        "    var pending = new Map();\n"
        "    var next = 1;\n"
        "    listen('message', function (event) {\n"
        "      var data = event.data;\n"
        "      if (!data || typeof data !== 'object' || data.brivane !== 1) return;\n"
        "      var resolve = pending.get(data.id);\n"
        "      if (!resolve) return;\n"
        "      pending.delete(data.id);\n"
        "      resolve(String(data.answer));\n"
        "    });\n"
        "    Object.defineProperty(window, '__BRIVANE_IPC_POST__', {\n"
        "      value: function (text) {\n"
        "        return new Promise(function (resolve) {\n"
        "          var id = next++;\n"
        "          pending.set(id, resolve);\n"
        "          post(id + ':' + String(text));\n"
        "        });\n"
        "      },\n"
        "    });\n"
        "  }\n";
    for (const std::string& s : shell_scripts) script += ";(function () {\n" + s + "\n})();\n";
    for (const std::string& s : page_scripts) script += ";(function () {\n" + s + "\n})();\n";
    script += "})();\n";
    return script;
}

}  // namespace

struct Engine {
    WinBackend& backend;
    WinWindow& window;
    WinWebView& view;
    std::string start_url;
    Com<ICoreWebView2Environment> environment;
    Com<ICoreWebView2Controller> controller;
    Com<ICoreWebView2> webview;
    std::uint64_t document = 0;
    bool alive = true;

    void run_script(const std::string& script) {
        if (webview) webview->ExecuteScript(widen(script).c_str(), nullptr);
    }
};

namespace {

class WebReply final : public platform::Reply {
public:
    WebReply(std::weak_ptr<Engine> engine, WinBackend& backend, std::uint64_t document, std::uint64_t id)
        : engine_(std::move(engine)), backend_(backend), document_(document), id_(id) {}
    void resolve(std::string json) override { answer("1" + json); }
    void reject(std::string json) override { answer("0" + json); }

private:
    void answer(std::string text) {
        if (done_.exchange(true)) return;
        backend_.post([engine = engine_, document = document_, id = id_, text = std::move(text)] {
            auto live = engine.lock();
            // A reply to a document that has since been replaced is dropped.
            if (!live || !live->webview || live->document != document) return;
            const std::string message = "{\"brivane\":1,\"id\":" + std::to_string(id) +
                                        ",\"answer\":" + json_string(text) + "}";
            live->webview->PostWebMessageAsJson(widen(message).c_str());
        });
    }

    std::weak_ptr<Engine> engine_;
    WinBackend& backend_;
    std::uint64_t document_;
    std::uint64_t id_;
    std::atomic<bool> done_{false};
};

platform::PermissionKind permission_kind(COREWEBVIEW2_PERMISSION_KIND kind) {
    switch (kind) {
        case COREWEBVIEW2_PERMISSION_KIND_MICROPHONE: return platform::PermissionKind::Microphone;
        case COREWEBVIEW2_PERMISSION_KIND_CAMERA: return platform::PermissionKind::Camera;
        case COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS: return platform::PermissionKind::Notifications;
        case COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ: return platform::PermissionKind::ClipboardRead;
        case COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION: return platform::PermissionKind::Geolocation;
        default: return platform::PermissionKind::Other;
    }
}

// One call as the shell's transport posts it: "<id>:<text>", the id a
// decimal number of at most 15 digits. Anything else is not a call.
bool parse_call(const std::string& message, std::uint64_t& id, std::string& text) {
    const std::size_t colon = message.find(':');
    if (colon == 0 || colon == std::string::npos || colon > 15) return false;
    id = 0;
    for (std::size_t i = 0; i < colon; ++i) {
        if (message[i] < '0' || message[i] > '9') return false;
        id = id * 10 + static_cast<std::uint64_t>(message[i] - '0');
    }
    text = message.substr(colon + 1);
    return true;
}

void wire(const std::shared_ptr<Engine>& engine);

}  // namespace

bool webview2_runtime_available() {
    auto version = loader_function<VersionFn>("GetAvailableCoreWebView2BrowserVersionString");
    if (!version) return false;
    LPWSTR found = nullptr;
    const HRESULT hr = version(nullptr, &found);
    const std::string text = take(found);
    return SUCCEEDED(hr) && !text.empty();
}

bool start_webview2(WinBackend& backend, WinWindow& window, WinWebView& view, const std::string& url) {
    if (!webview2_runtime_available()) return false;
    auto create = loader_function<CreateEnvironmentFn>("CreateCoreWebView2EnvironmentWithOptions");
    if (!create) return false;
    auto engine = std::make_shared<Engine>(Engine{backend, window, view, url, {}, {}, {}, 0, true});
    view.set_engine(engine);
    const std::filesystem::path data = user_data_folder(backend.settings().identifier);
    std::weak_ptr<Engine> weak = engine;
    const HRESULT hr = create(
        nullptr, data.empty() ? nullptr : data.c_str(), nullptr,
        handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                &IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                ICoreWebView2Environment*>([weak](HRESULT result, ICoreWebView2Environment* environment) -> HRESULT {
            auto live = weak.lock();
            if (!live) return S_OK;
            if (FAILED(result) || !environment) {
                live->window.show_runtime_missing();
                return S_OK;
            }
            environment->AddRef();
            live->environment = Com<ICoreWebView2Environment>(environment);
            return environment->CreateCoreWebView2Controller(
                live->window.hwnd(),
                handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                        &IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
                        ICoreWebView2Controller*>([weak](HRESULT done, ICoreWebView2Controller* controller) -> HRESULT {
                    auto engine_now = weak.lock();
                    if (!engine_now) return S_OK;
                    if (FAILED(done) || !controller) {
                        engine_now->window.show_runtime_missing();
                        return S_OK;
                    }
                    controller->AddRef();
                    engine_now->controller = Com<ICoreWebView2Controller>(controller);
                    controller->get_CoreWebView2(engine_now->webview.put());
                    wire(engine_now);
                    return S_OK;
                }));
        }));
    if (FAILED(hr)) {
        view.set_engine(nullptr);
        return false;
    }
    return true;
}

namespace {

void wire(const std::shared_ptr<Engine>& engine) {
    WinBackend& backend = engine->backend;
    ICoreWebView2* webview = engine->webview.get();
    std::weak_ptr<Engine> weak = engine;
    EventRegistrationToken token{};

    // The page area fills the client area, now and after every resize.
    engine->window.set_content([weak](const RECT& client) {
        if (auto live = weak.lock(); live && live->controller) live->controller->put_Bounds(client);
    });
    RECT client{};
    ::GetClientRect(engine->window.hwnd(), &client);
    engine->controller->put_Bounds(client);

    Com<ICoreWebView2Settings> settings;
    if (SUCCEEDED(webview->get_Settings(settings.put())) && settings) {
        // The pages zoom themselves; the engine's own zoom keys stay off.
        settings->put_IsZoomControlEnabled(engine->window.settings().zoom_hotkeys_enabled ? TRUE : FALSE);
        settings->put_AreDevToolsEnabled(FALSE);
        settings->put_IsStatusBarEnabled(FALSE);
    }

    webview->AddScriptToExecuteOnDocumentCreated(
        widen(top_document_script(backend.page_scripts(), backend.shell_scripts())).c_str(), nullptr);

    // The local origin: every request to it is answered from the packed
    // pages; none reaches the network.
    const std::wstring filter = widen(backend.local_origin() + "/*");
    webview->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    webview->add_WebResourceRequested(
        handler<ICoreWebView2WebResourceRequestedEventHandler, &IID_ICoreWebView2WebResourceRequestedEventHandler,
                ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs*>(
            [weak](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) -> HRESULT {
                auto live = weak.lock();
                if (!live || !live->environment) return S_OK;
                Com<ICoreWebView2WebResourceRequest> request;
                args->get_Request(request.put());
                LPWSTR uri = nullptr;
                request->get_Uri(&uri);
                const std::string address = take(uri);
                const std::string origin = live->backend.local_origin() + "/";
                if (address.compare(0, origin.size(), origin) != 0) return S_OK;
                platform::Response response;
                if (const auto& serve = live->backend.local_handler()) response = serve(address);
                else response.status = 404;
                Com<IStream> body(::SHCreateMemStream(reinterpret_cast<const BYTE*>(response.body.data()),
                                                      static_cast<UINT>(response.body.size())));
                std::string headers;
                for (const auto& [name, value] : response.headers) headers += name + ": " + value + "\r\n";
                Com<ICoreWebView2WebResourceResponse> reply;
                live->environment->CreateWebResourceResponse(body.get(), response.status,
                                                            response.status == 200 ? L"OK" : L"Not Found",
                                                            widen(headers).c_str(), reply.put());
                args->put_Response(reply.get());
                return S_OK;
            }),
        &token);

    // The channel: only the top document posts here; the core judges each
    // call by the per-document key it carries.
    webview->add_WebMessageReceived(
        handler<ICoreWebView2WebMessageReceivedEventHandler, &IID_ICoreWebView2WebMessageReceivedEventHandler,
                ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*>(
            [weak](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) -> HRESULT {
                auto live = weak.lock();
                if (!live) return S_OK;
                LPWSTR posted = nullptr;
                if (FAILED(args->TryGetWebMessageAsString(&posted))) return S_OK;  // not a text: no call
                std::uint64_t id = 0;
                std::string text;
                if (!parse_call(take(posted), id, text)) return S_OK;
                const auto& hooks = live->backend.hooks();
                if (!hooks.on_ipc_message) return S_OK;
                platform::IpcMessage message;
                message.payload = std::move(text);
                message.window_label = live->window.label();
                message.webview_label = live->window.label();
                message.document = live->document;
                message.reply = std::make_shared<WebReply>(weak, live->backend, live->document, id);
                hooks.on_ipc_message(std::move(message));
                return S_OK;
            }),
        &token);

    // Page loads: a new document (its content begins loading), then the
    // navigation's end.
    webview->add_ContentLoading(
        handler<ICoreWebView2ContentLoadingEventHandler, &IID_ICoreWebView2ContentLoadingEventHandler, ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*>(
            [weak](ICoreWebView2* sender, ICoreWebView2ContentLoadingEventArgs*) -> HRESULT {
                auto live = weak.lock();
                if (!live) return S_OK;
                ++live->document;
                LPWSTR source = nullptr;
                sender->get_Source(&source);
                live->view.committed(take(source), live->document);
                if (const auto& hook = live->backend.hooks().on_page_load)
                    hook(live->view, live->view.url(), platform::LoadStage::Started);
                return S_OK;
            }),
        &token);
    webview->add_NavigationCompleted(
        handler<ICoreWebView2NavigationCompletedEventHandler, &IID_ICoreWebView2NavigationCompletedEventHandler,
                ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*>(
            [weak](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*) -> HRESULT {
                auto live = weak.lock();
                if (!live) return S_OK;
                if (const auto& hook = live->backend.hooks().on_page_load)
                    hook(live->view, live->view.url(), platform::LoadStage::Finished);
                return S_OK;
            }),
        &token);

    // Permissions, judged by the origin of the frame that asks.
    webview->add_PermissionRequested(
        handler<ICoreWebView2PermissionRequestedEventHandler, &IID_ICoreWebView2PermissionRequestedEventHandler,
                ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs*>(
            [weak](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) -> HRESULT {
                auto live = weak.lock();
                if (!live) return S_OK;
                COREWEBVIEW2_PERMISSION_KIND kind{};
                args->get_PermissionKind(&kind);
                LPWSTR uri = nullptr;
                args->get_Uri(&uri);
                BOOL by_person = FALSE;
                args->get_IsUserInitiated(&by_person);
                platform::PermissionRequest request;
                request.kind = permission_kind(kind);
                request.page_url = live->view.url();
                request.frames = facts_of_named_frame(request.page_url, take(uri), by_person != FALSE);
                const auto& needs = live->backend.page_needs();
                platform::PermissionDecision decision = platform::PermissionDecision::Deny;
                if (needs.on_permission_request) decision = needs.on_permission_request(request);
                if (decision == platform::PermissionDecision::Ask) {
                    const std::string question = needs.question ? needs.question(request) : "";
                    const bool allowed =
                        ::MessageBoxW(live->window.hwnd(), widen(question).c_str(),
                                      widen(live->window.settings().title).c_str(),
                                      MB_YESNO | MB_ICONQUESTION) == IDYES;
                    if (needs.on_permission_answer) needs.on_permission_answer(request, allowed);
                    decision = allowed ? platform::PermissionDecision::Allow : platform::PermissionDecision::Deny;
                }
                args->put_State(decision == platform::PermissionDecision::Allow ? COREWEBVIEW2_PERMISSION_STATE_ALLOW
                                                                                : COREWEBVIEW2_PERMISSION_STATE_DENY);
                return S_OK;
            }),
        &token);

    // Pop-ups: the core decides; a child window is not opened here yet, so
    // what would be one goes to the system's browser.
    webview->add_NewWindowRequested(
        handler<ICoreWebView2NewWindowRequestedEventHandler, &IID_ICoreWebView2NewWindowRequestedEventHandler,
                ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs*>(
            [weak](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) -> HRESULT {
                auto live = weak.lock();
                args->put_Handled(TRUE);
                if (!live) return S_OK;
                LPWSTR uri = nullptr;
                args->get_Uri(&uri);
                platform::PopupRequest request;
                request.opener_url = live->view.url();
                request.target_url = take(uri);
                const auto& needs = live->backend.page_needs();
                const auto decision =
                    needs.on_popup_request ? needs.on_popup_request(request) : platform::PopupDecision::Refuse;
                if (decision != platform::PopupDecision::Refuse) (void)live->backend.open_with_system(request.target_url);
                return S_OK;
            }),
        &token);

    // The engine's process ended: the core says what to load in its place.
    webview->add_ProcessFailed(
        handler<ICoreWebView2ProcessFailedEventHandler, &IID_ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>(
            [weak](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) -> HRESULT {
                auto live = weak.lock();
                if (!live || !live->webview) return S_OK;
                COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
                args->get_ProcessFailedKind(&kind);
                if (kind != COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED &&
                    kind != COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE)
                    return S_OK;
                const auto& hook = live->backend.hooks().on_web_process_ended;
                if (!hook) return S_OK;
                if (auto next = hook(live->view, platform::ProcessEnd::Crashed))
                    live->webview->Navigate(widen(*next).c_str());
                return S_OK;
            }),
        &token);

    // Downloads: written into a new hidden file, then given a name that
    // replaces nothing; a download no service page started is cancelled.
    Com<ICoreWebView2_4> webview4;
    if (SUCCEEDED(webview->QueryInterface(IID_ICoreWebView2_4, reinterpret_cast<void**>(webview4.put()))) &&
        webview4) {
        webview4->add_DownloadStarting(
            handler<ICoreWebView2DownloadStartingEventHandler, &IID_ICoreWebView2DownloadStartingEventHandler,
                    ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs*>(
                [weak](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) -> HRESULT {
                    auto live = weak.lock();
                    if (!live) return S_OK;
                    const auto& needs = live->backend.page_needs();
                    platform::DownloadRequest request;
                    request.page_url = live->view.url();
                    if (!needs.accept_download || !needs.accept_download(request) || !needs.download_folder ||
                        !needs.download_temp || !needs.place_download) {
                        args->put_Cancel(TRUE);
                        return S_OK;
                    }
                    LPWSTR suggested_w = nullptr;
                    args->get_ResultFilePath(&suggested_w);
                    const std::filesystem::path suggested(widen(take(suggested_w)));
                    const auto known = [](REFKNOWNFOLDERID id) {
                        PWSTR path = nullptr;
                        std::string out;
                        if (SUCCEEDED(::SHGetKnownFolderPath(id, 0, nullptr, &path)) && path) out = narrow(path);
                        ::CoTaskMemFree(path);
                        return out;
                    };
                    const std::string home = known(FOLDERID_Profile);
                    if (home.empty()) {  // no folder of the person's own to save into
                        args->put_Cancel(TRUE);
                        return S_OK;
                    }
                    const std::string folder = needs.download_folder(known(FOLDERID_Downloads), home);
                    auto temp = needs.download_temp(folder);
                    if (!temp) {
                        args->put_Cancel(TRUE);
                        return S_OK;
                    }
                    args->put_ResultFilePath(widen(*temp).c_str());
                    args->put_Handled(TRUE);
                    Com<ICoreWebView2DownloadOperation> operation;
                    args->get_DownloadOperation(operation.put());
                    if (!operation) return S_OK;
                    const std::string name = narrow(suggested.filename().wstring());
                    const std::string temp_path = *temp;
                    EventRegistrationToken state_token{};
                    operation->add_StateChanged(
                        handler<ICoreWebView2StateChangedEventHandler, &IID_ICoreWebView2StateChangedEventHandler,
                                ICoreWebView2DownloadOperation*, IUnknown*>(
                            [weak, temp_path, folder, name](ICoreWebView2DownloadOperation* op, IUnknown*) -> HRESULT {
                                COREWEBVIEW2_DOWNLOAD_STATE state{};
                                op->get_State(&state);
                                auto engine_now = weak.lock();
                                if (state == COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS) return S_OK;
                                if (state == COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED && engine_now) {
                                    const auto& hooks = engine_now->backend.page_needs();
                                    if (auto placed = hooks.place_download(temp_path, folder, name); !placed)
                                        std::fprintf(stderr, "%s\n", placed.error().c_str());
                                } else {
                                    std::error_code ignored;
                                    std::filesystem::remove(std::filesystem::path(widen(temp_path)), ignored);
                                }
                                return S_OK;
                            }),
                        &state_token);
                    return S_OK;
                }),
            &token);
    }

    // Keys go to the engine's own window, not through the program's message
    // loop: the menu's accelerators are matched here, before the page sees
    // them, so one key press acts once.
    engine->controller->add_AcceleratorKeyPressed(
        handler<ICoreWebView2AcceleratorKeyPressedEventHandler, &IID_ICoreWebView2AcceleratorKeyPressedEventHandler,
                ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs*>(
            [weak](ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs* args) -> HRESULT {
                auto live = weak.lock();
                if (!live) return S_OK;
                COREWEBVIEW2_KEY_EVENT_KIND kind{};
                args->get_KeyEventKind(&kind);
                if (kind != COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN && kind != COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN)
                    return S_OK;
                UINT key = 0;
                args->get_VirtualKey(&key);
                if (live->backend.accelerator_key(key, live->window)) args->put_Handled(TRUE);
                return S_OK;
            }),
        &token);

    webview->Navigate(widen(engine->start_url).c_str());
}

}  // namespace

void webview2_find(WinBackend& backend, WinWindow& window) {
    // The engine's own find bar opens on Ctrl+F in the page.
    auto* view = dynamic_cast<WinWebView*>(backend.webview(window.label()));
    if (!view || !view->engine() || !view->engine()->controller) return;
    view->engine()->controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
    INPUT keys[4] = {};
    const WORD order[4][2] = {{VK_CONTROL, 0}, {'F', 0}, {'F', KEYEVENTF_KEYUP}, {VK_CONTROL, KEYEVENTF_KEYUP}};
    for (int i = 0; i < 4; ++i) {
        keys[i].type = INPUT_KEYBOARD;
        keys[i].ki.wVk = order[i][0];
        keys[i].ki.dwFlags = order[i][1];
    }
    ::SendInput(4, keys, sizeof(INPUT));
}

void webview2_print(WinBackend& backend, WinWindow& window) {
    auto* view = dynamic_cast<WinWebView*>(backend.webview(window.label()));
    if (view && view->engine()) view->engine()->run_script("window.print();");
}

// ---------------------------------------------------------------- WinWebView

Result<void> WinWebView::evaluate(std::string script) {
    std::weak_ptr<Engine> weak = engine_;
    if (!backend_.post([weak, script = std::move(script)] {
            if (auto live = weak.lock()) live->run_script(script);
        }))
        return fail("the event loop is gone");
    return {};
}

Result<void> WinWebView::evaluate_in_shell_world(std::string script) {
    // WebView2 has no script world of the shell's own: the shell's scripts
    // run in the page's, and the per-document key is what guards the channel.
    if (engine_) engine_->run_script(script);
    return {};
}

}  // namespace brivane::win
