#include "win_webview2.hpp"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <WebView2.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <optional>
#include <vector>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>

#include "app/frame_witness.hpp"
#include "app/page_needs_policy.hpp"
#include "backends/win/frame_report.js.hpp"
#include "menu/page_menu.hpp"
#include "menu/windows_menu.hpp"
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

// The clock the frame witness counts the person's acts by.
std::int64_t now_ms() { return static_cast<std::int64_t>(::GetTickCount64()); }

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
    // What the documents of the top document have said about themselves,
    // and the run's secret their reports carry (frame_report.js).
    FrameWitness witness;
    std::string frame_key;
    // The address the program itself sends the view to (its start, a
    // recovery): that navigation is the program's, not a page's.
    std::string program_load;
    // The top document's navigation under way and whether a click or key
    // (or the program) is behind it, kept across its redirects.
    std::uint64_t navigation_id = 0;
    bool navigation_by_person = false;

    void load_as_program(const std::string& url) {
        program_load = url;
        if (webview) webview->Navigate(widen(url).c_str());
    }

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
    auto engine = std::make_shared<Engine>(Engine{backend, window, view, url, {}, {}, {}, 0, true, {}, {}, {}, 0, false});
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

// A handler object held only as long as the call that registers it.
template <typename Interface, const IID* Iid, typename... Args, typename F>
Com<Interface> held_handler(F fn) {
    return Com<Interface>(handler<Interface, Iid, Args...>(std::move(fn)));
}

// ---------------------------------------------------------------- permissions

// Judged by the origin of the frame that asks; a question the person answers
// in a native dialog over `owner`.
void on_permission(WinBackend& backend, HWND owner, const std::string& page_url, bool in_popup,
                   ICoreWebView2PermissionRequestedEventArgs* args) {
    COREWEBVIEW2_PERMISSION_KIND kind{};
    args->get_PermissionKind(&kind);
    LPWSTR uri = nullptr;
    args->get_Uri(&uri);
    BOOL by_person = FALSE;
    args->get_IsUserInitiated(&by_person);
    platform::PermissionRequest request;
    request.kind = permission_kind(kind);
    request.page_url = page_url;
    request.in_popup = in_popup;
    request.frames = facts_of_named_frame(request.page_url, take(uri), by_person != FALSE);
    const auto& needs = backend.page_needs();
    platform::PermissionDecision decision = platform::PermissionDecision::Deny;
    if (needs.on_permission_request) decision = needs.on_permission_request(request);
    if (decision == platform::PermissionDecision::Ask) {
        const std::string question = needs.question ? needs.question(request) : "";
        const bool allowed = ::MessageBoxW(owner, widen(question).c_str(), widen(backend.settings().product_name).c_str(),
                                           MB_YESNO | MB_ICONQUESTION) == IDYES;
        if (needs.on_permission_answer) needs.on_permission_answer(request, allowed);
        decision = allowed ? platform::PermissionDecision::Allow : platform::PermissionDecision::Deny;
    }
    args->put_State(decision == platform::PermissionDecision::Allow ? COREWEBVIEW2_PERMISSION_STATE_ALLOW
                                                                    : COREWEBVIEW2_PERMISSION_STATE_DENY);
}

// ---------------------------------------------------------------- downloads

// Written into a new hidden file, then given a name that replaces nothing; a
// download the core does not accept is cancelled. The engine names no frame
// and no click behind a download: `frames` is what the view's documents
// reported (nothing for a pop-up, whose downloads are refused anyway).
void on_download(WinBackend& backend, const std::string& page_url, bool in_popup, platform::FrameFacts frames,
                 ICoreWebView2DownloadStartingEventArgs* args) {
    const auto& needs = backend.page_needs();
    platform::DownloadRequest request;
    request.page_url = page_url;
    request.in_popup = in_popup;
    request.frames = std::move(frames);
    LPWSTR source = nullptr;
    Com<ICoreWebView2DownloadOperation> operation;
    args->get_DownloadOperation(operation.put());
    if (operation && SUCCEEDED(operation->get_Uri(&source))) request.source_url = take(source);
    if (!needs.accept_download || !needs.accept_download(request) || !needs.download_folder || !needs.download_temp ||
        !needs.place_download || !operation) {
        // A data: address may be long: the line names its start only.
        std::fprintf(stderr, "download: refused %.200s from %.200s: not started by the person in a service document\n",
                     request.source_url.c_str(), request.page_url.c_str());
        args->put_Cancel(TRUE);
        return;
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
        return;
    }
    const std::string folder = needs.download_folder(known(FOLDERID_Downloads), home);
    auto temp = needs.download_temp(folder);
    if (!temp) {
        args->put_Cancel(TRUE);
        return;
    }
    args->put_ResultFilePath(widen(*temp).c_str());
    args->put_Handled(TRUE);
    const std::string name = narrow(suggested.filename().wstring());
    const std::string temp_path = *temp;
    EventRegistrationToken token{};
    auto changed = held_handler<ICoreWebView2StateChangedEventHandler, &IID_ICoreWebView2StateChangedEventHandler,
                                ICoreWebView2DownloadOperation*, IUnknown*>(
        [&backend, temp_path, folder, name](ICoreWebView2DownloadOperation* op, IUnknown*) -> HRESULT {
            COREWEBVIEW2_DOWNLOAD_STATE state{};
            op->get_State(&state);
            if (state == COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS) return S_OK;
            if (state == COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED) {
                if (auto placed = backend.page_needs().place_download(temp_path, folder, name); !placed)
                    std::fprintf(stderr, "%s\n", placed.error().c_str());
            } else {
                std::error_code ignored;
                std::filesystem::remove(std::filesystem::path(widen(temp_path)), ignored);
            }
            return S_OK;
        });
    operation->add_StateChanged(changed.get(), &token);
}

// ---------------------------------------------------------------- context menu

void copy_to_clipboard(HWND owner, const std::string& text) {
    const std::wstring wide = widen(text);
    if (!::OpenClipboard(owner)) return;
    ::EmptyClipboard();
    const SIZE_T bytes = (wide.size() + 1) * sizeof(wchar_t);
    if (HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        if (void* data = ::GlobalLock(memory)) {
            std::memcpy(data, wide.c_str(), bytes);
            ::GlobalUnlock(memory);
            // The clipboard owns the memory once it took it.
            if (::SetClipboardData(CF_UNICODETEXT, memory)) memory = nullptr;
        }
        if (memory) ::GlobalFree(memory);
    }
    ::CloseClipboard();
}

using MenuItem = ICoreWebView2ContextMenuItem;
using MenuItems = ICoreWebView2ContextMenuItemCollection;

// Rebuilds `items` in place from the core's arrangement. Returns whether
// anything is left to show.
bool rework_menu(MenuItems* items, ICoreWebView2Environment9* environment, const menu::PageMenuTarget& target,
                 const std::function<Com<MenuItem>(menu::OwnEntry)>& own) {
    UINT32 count = 0;
    if (FAILED(items->get_Count(&count))) return false;
    std::vector<Com<MenuItem>> proposed;
    std::vector<menu::PageEntry> entries;
    for (UINT32 i = 0; i < count; ++i) {
        Com<MenuItem> item;
        COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND kind = COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_COMMAND;
        LPWSTR name = nullptr;
        if (SUCCEEDED(items->GetValueAtIndex(i, item.put())) && item) {
            item->get_Kind(&kind);
            item->get_Name(&name);
        }
        const std::string named = take(name);
        entries.push_back(!item ? menu::PageEntry::Unknown
                          : kind == COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_SEPARATOR ? menu::PageEntry::Separator
                                                                                  : menu::windows_page_entry(named));
        proposed.push_back(item);
    }
    const auto slots = menu::arrange_page_menu(entries, target);
    while (count > 0) items->RemoveValueAtIndex(--count);
    UINT32 at = 0;
    for (const menu::PageMenuSlot& slot : slots) {
        Com<MenuItem> item;
        if (slot.own) {
            item = own(*slot.own);
        } else if (slot.proposed) {
            item = proposed[*slot.proposed];
            // A submenu follows the same rule; one left empty goes with its entry.
            COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND kind{};
            Com<MenuItems> children;
            if (SUCCEEDED(item->get_Kind(&kind)) && kind == COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_SUBMENU &&
                SUCCEEDED(item->get_Children(children.put())) && children &&
                !rework_menu(children.get(), environment, {}, own))
                continue;
        } else {
            environment->CreateContextMenuItem(L"", nullptr, COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_SEPARATOR,
                                               item.put());
        }
        if (item && SUCCEEDED(items->InsertValueAtIndex(at, item.get()))) ++at;
    }
    return at > 0;
}

// The page's menu: the engine's entries the core keeps, and on a link the
// program's "Open Link in Browser" and "Copy Link Address".
void on_context_menu(WinBackend& backend, ICoreWebView2Environment* environment, HWND owner,
                     ICoreWebView2ContextMenuRequestedEventArgs* args) {
    Com<ICoreWebView2Environment9> environment9;
    Com<MenuItems> items;
    Com<ICoreWebView2ContextMenuTarget> target;
    if (environment)
        environment->QueryInterface(IID_ICoreWebView2Environment9, reinterpret_cast<void**>(environment9.put()));
    args->get_MenuItems(items.put());
    args->get_ContextMenuTarget(target.put());
    if (!environment9 || !items || !target) {
        // No menu rather than the engine's own, unjudged.
        args->put_Handled(TRUE);
        return;
    }
    BOOL has_link = FALSE;
    std::string link;
    if (SUCCEEDED(target->get_HasLinkUri(&has_link)) && has_link) {
        LPWSTR uri = nullptr;
        target->get_LinkUri(&uri);
        link = take(uri);
    }
    const platform::Hooks& hooks = backend.hooks();
    menu::PageMenuTarget on;
    on.link = !link.empty();
    on.link_opens_in_browser = on.link && hooks.link_opens_in_browser && hooks.link_opens_in_browser(link);
    auto own = [&backend, &environment9, owner, link](menu::OwnEntry entry) {
        Com<MenuItem> item;
        if (FAILED(environment9->CreateContextMenuItem(widen(menu::label(entry)).c_str(), nullptr,
                                                       COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_COMMAND, item.put())) ||
            !item)
            return item;
        EventRegistrationToken token{};
        auto chosen = held_handler<ICoreWebView2CustomItemSelectedEventHandler,
                                   &IID_ICoreWebView2CustomItemSelectedEventHandler, MenuItem*, IUnknown*>(
            [&backend, owner, link, entry](MenuItem*, IUnknown*) -> HRESULT {
                if (entry == menu::OwnEntry::CopyLinkAddress) {
                    copy_to_clipboard(owner, link);
                } else if (const auto& open = backend.hooks().open_link_in_browser) {
                    open(link);
                }
                return S_OK;
            });
        item->add_CustomItemSelected(chosen.get(), &token);
        return item;
    };
    // Nothing left: no (empty) menu shows.
    if (!rework_menu(items.get(), environment9.get(), on, own)) args->put_Handled(TRUE);
}

// ---------------------------------------------------------------- local origin

// One request to the local origin: answered by the core's handler on a
// worker of the system's thread pool, so a large page never holds up the
// window, and handed back to the engine on the main thread, where its
// objects live.
struct LocalRequest {
    WinBackend* backend = nullptr;
    std::weak_ptr<Engine> engine;
    platform::LocalHandler serve;
    std::string address;
    Com<ICoreWebView2WebResourceRequestedEventArgs> args;
    Com<ICoreWebView2Deferral> deferral;
    platform::Response response;
};

void answer_local(LocalRequest& job) {
    if (auto live = job.engine.lock(); live && live->environment) {
        Com<IStream> body(::SHCreateMemStream(reinterpret_cast<const BYTE*>(job.response.body.data()),
                                              static_cast<UINT>(job.response.body.size())));
        std::string headers;
        for (const auto& [name, value] : job.response.headers) headers += name + ": " + value + "\r\n";
        Com<ICoreWebView2WebResourceResponse> reply;
        live->environment->CreateWebResourceResponse(body.get(), job.response.status,
                                                    job.response.status == 200 ? L"OK" : L"Not Found",
                                                    widen(headers).c_str(), reply.put());
        job.args->put_Response(reply.get());
    }
    if (job.deferral) job.deferral->Complete();
}

void CALLBACK serve_on_worker(PTP_CALLBACK_INSTANCE, void* context) {
    auto* job = static_cast<LocalRequest*>(context);
    if (job->serve) job->response = job->serve(job->address);
    else job->response.status = 404;
    // The engine's objects are touched and released on the main thread only
    // (nothing here holds the engine itself); once the event loop is gone
    // the program is ending and the request is left as it is.
    job->backend->post([job] {
        std::unique_ptr<LocalRequest> owned(job);
        answer_local(*owned);
    });
}

void serve_local(const std::shared_ptr<Engine>& engine, const std::string& address,
                 ICoreWebView2WebResourceRequestedEventArgs* args) {
    auto job = std::make_unique<LocalRequest>();
    job->backend = &engine->backend;
    job->engine = engine;
    job->serve = engine->backend.local_handler();
    job->address = address;
    args->AddRef();
    job->args = Com<ICoreWebView2WebResourceRequestedEventArgs>(args);
    if (SUCCEEDED(args->GetDeferral(job->deferral.put())) && job->deferral &&
        ::TrySubmitThreadpoolCallback(serve_on_worker, job.get(), nullptr)) {
        job.release();  // the worker, then the main thread, own it now
        return;
    }
    // No worker to be had: answered here, at once.
    if (job->serve) job->response = job->serve(address);
    else job->response.status = 404;
    answer_local(*job);
}

// ---------------------------------------------------------------- pop-ups

// A pop-up child window: a small window owned by the program's window,
// showing the page a service page opened (sign-in, payment) in a webview of
// the same environment, so the session and window.opener are shared. It is
// a plain page: no document-start scripts, no page-to-shell channel, no menu;
// it closes with window.close() and goes with the window that owns it.
struct Popup {
    WinBackend& backend;
    HWND hwnd = nullptr;
    Com<ICoreWebView2Environment> environment;
    Com<ICoreWebView2Controller> controller;
    Com<ICoreWebView2> webview;
    std::string url;  // the committed page
};

constexpr wchar_t kPopupClass[] = L"BrivanePopup";

// The open pop-ups, by window; the main thread's alone.
std::map<HWND, std::shared_ptr<Popup>>& popups() {
    static std::map<HWND, std::shared_ptr<Popup>> open;
    return open;
}

LRESULT CALLBACK popup_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto found = popups().find(hwnd);
    Popup* popup = found == popups().end() ? nullptr : found->second.get();
    switch (message) {
        case WM_SIZE:
            if (popup && popup->controller) {
                RECT client{};
                ::GetClientRect(hwnd, &client);
                popup->controller->put_Bounds(client);
            }
            return 0;
        case WM_SETFOCUS:
            if (popup && popup->controller) popup->controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
            return 0;
        case WM_NCDESTROY:
            if (popup) {
                if (popup->controller) popup->controller->Close();
                popups().erase(found);
            }
            break;
        default: break;
    }
    return ::DefWindowProcW(hwnd, message, wparam, lparam);
}

HWND create_popup_window(HWND owner, std::optional<PopupSize> asked, const std::wstring& title) {
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = popup_proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hIcon = ::LoadIconW(wc.hInstance, MAKEINTRESOURCEW(1));
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = kPopupClass;
        return ::RegisterClassExW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    if (!registered) return nullptr;
    constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
    // The page asks in CSS pixels; the window is sized in the screen's.
    const UINT dpi = std::max(96u, static_cast<UINT>(::GetDpiForWindow(owner)));
    if (asked) asked = PopupSize{static_cast<int>(std::min<long long>(1 << 16, 1LL * asked->width * dpi / 96)),
                                 static_cast<int>(std::min<long long>(1 << 16, 1LL * asked->height * dpi / 96))};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor);
    RECT frame{0, 0, 0, 0};
    ::AdjustWindowRectExForDpi(&frame, kStyle, FALSE, 0, dpi);
    const int frame_w = frame.right - frame.left, frame_h = frame.bottom - frame.top;
    const RECT& work = monitor.rcWork;
    const PopupSize size = popup_window_size(
        asked, PopupSize{work.right - work.left - frame_w, work.bottom - work.top - frame_h});
    // Centred over the window that owns it, inside the work area.
    RECT over{};
    ::GetWindowRect(owner, &over);
    const int width = size.width + frame_w, height = size.height + frame_h;
    const int x = std::clamp<int>((over.left + over.right - width) / 2, work.left,
                                  std::max<int>(work.left, work.right - width));
    const int y = std::clamp<int>((over.top + over.bottom - height) / 2, work.top,
                                  std::max<int>(work.top, work.bottom - height));
    return ::CreateWindowExW(0, kPopupClass, title.c_str(), kStyle, x, y, width, height, owner, nullptr,
                             ::GetModuleHandleW(nullptr), nullptr);
}

void wire_popup(const std::shared_ptr<Popup>& popup);

void on_new_window(WinBackend& backend, HWND owner, ICoreWebView2Environment* environment,
                   const std::string& page_url, bool from_popup, ICoreWebView2NewWindowRequestedEventArgs* args);

// Opens the allowed pop-up: its window, then its webview, handed to the
// engine as the new window before the request completes.
void open_popup(WinBackend& backend, HWND owner, ICoreWebView2Environment* environment,
                ICoreWebView2NewWindowRequestedEventArgs* args) {
    std::optional<PopupSize> asked;
    Com<ICoreWebView2WindowFeatures> features;
    BOOL has_size = FALSE;
    if (SUCCEEDED(args->get_WindowFeatures(features.put())) && features &&
        SUCCEEDED(features->get_HasSize(&has_size)) && has_size) {
        UINT32 width = 0, height = 0;
        features->get_Width(&width);
        features->get_Height(&height);
        asked = PopupSize{static_cast<int>(std::min<UINT32>(width, 1u << 16)),
                          static_cast<int>(std::min<UINT32>(height, 1u << 16))};
    }
    std::wstring title(256, L'\0');
    title.resize(static_cast<std::size_t>(::GetWindowTextW(owner, title.data(), static_cast<int>(title.size()))));
    const HWND hwnd = create_popup_window(owner, asked, title);
    if (!hwnd) {
        args->put_Handled(TRUE);
        return;
    }
    auto popup = std::make_shared<Popup>(Popup{backend, hwnd, {}, {}, {}, {}});
    environment->AddRef();
    popup->environment = Com<ICoreWebView2Environment>(environment);
    popups()[hwnd] = popup;

    Com<ICoreWebView2Deferral> deferral;
    args->GetDeferral(deferral.put());
    args->AddRef();
    const Com<ICoreWebView2NewWindowRequestedEventArgs> request(args);
    std::weak_ptr<Popup> weak = popup;
    auto created = held_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                &IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
                                ICoreWebView2Controller*>(
        [weak, request, deferral](HRESULT done, ICoreWebView2Controller* controller) -> HRESULT {
            auto live = weak.lock();
            if (live && SUCCEEDED(done) && controller) {
                controller->AddRef();
                live->controller = Com<ICoreWebView2Controller>(controller);
                controller->get_CoreWebView2(live->webview.put());
            }
            if (live && live->webview) {
                wire_popup(live);
                request->put_NewWindow(live->webview.get());
                RECT client{};
                ::GetClientRect(live->hwnd, &client);
                live->controller->put_Bounds(client);
                ::ShowWindow(live->hwnd, SW_SHOWNORMAL);
            }
            request->put_Handled(TRUE);
            if (deferral) deferral->Complete();
            // No webview: nothing opens, and the empty window goes.
            if (live && !live->webview) ::DestroyWindow(live->hwnd);
            return S_OK;
        });
    if (FAILED(environment->CreateCoreWebView2Controller(hwnd, created.get()))) {
        args->put_Handled(TRUE);
        if (deferral) deferral->Complete();
        ::DestroyWindow(hwnd);
    }
}

// A page asks for a new window: the core decides whether it opens as a
// pop-up child window, goes to the system's browser, or opens nothing.
void on_new_window(WinBackend& backend, HWND owner, ICoreWebView2Environment* environment,
                   const std::string& page_url, bool from_popup, ICoreWebView2NewWindowRequestedEventArgs* args) {
    LPWSTR uri = nullptr;
    args->get_Uri(&uri);
    platform::PopupRequest request;
    request.opener_url = page_url;
    request.target_url = take(uri);
    request.from_popup = from_popup;
    Com<ICoreWebView2NewWindowRequestedEventArgs2> named;
    if (SUCCEEDED(args->QueryInterface(IID_ICoreWebView2NewWindowRequestedEventArgs2,
                                       reinterpret_cast<void**>(named.put()))) &&
        named) {
        LPWSTR name = nullptr;
        named->get_Name(&name);
        request.frame_name = take(name);
    }
    // Judged by the frame that asks, where the engine names it.
    std::string asking = page_url;
    Com<ICoreWebView2NewWindowRequestedEventArgs3> framed;
    Com<ICoreWebView2FrameInfo> frame;
    if (SUCCEEDED(args->QueryInterface(IID_ICoreWebView2NewWindowRequestedEventArgs3,
                                       reinterpret_cast<void**>(framed.put()))) &&
        framed && SUCCEEDED(framed->get_OriginalSourceFrameInfo(frame.put())) && frame) {
        LPWSTR source = nullptr;
        frame->get_Source(&source);
        if (std::string named_source = take(source); !named_source.empty()) asking = std::move(named_source);
    }
    BOOL by_person = FALSE;
    args->get_IsUserInitiated(&by_person);
    request.frames = facts_of_named_frame(page_url, asking, by_person != FALSE);
    const auto& needs = backend.page_needs();
    const auto decision = needs.on_popup_request ? needs.on_popup_request(request) : platform::PopupDecision::Refuse;
    if (decision == platform::PopupDecision::OpenChild && environment && owner) {
        open_popup(backend, owner, environment, args);
        return;
    }
    args->put_Handled(TRUE);
    if (decision == platform::PopupDecision::OpenExternal) (void)backend.open_with_system(request.target_url);
}

void wire_popup(const std::shared_ptr<Popup>& popup) {
    ICoreWebView2* webview = popup->webview.get();
    std::weak_ptr<Popup> weak = popup;
    EventRegistrationToken token{};

    Com<ICoreWebView2Settings> settings;
    if (SUCCEEDED(webview->get_Settings(settings.put())) && settings) {
        settings->put_AreDevToolsEnabled(FALSE);
        settings->put_IsStatusBarEnabled(FALSE);
    }
    // window.close() from the page or its opener.
    auto closing = held_handler<ICoreWebView2WindowCloseRequestedEventHandler,
                                &IID_ICoreWebView2WindowCloseRequestedEventHandler, ICoreWebView2*, IUnknown*>(
        [weak](ICoreWebView2*, IUnknown*) -> HRESULT {
            if (auto live = weak.lock()) ::PostMessageW(live->hwnd, WM_CLOSE, 0, 0);
            return S_OK;
        });
    webview->add_WindowCloseRequested(closing.get(), &token);

    auto titled = held_handler<ICoreWebView2DocumentTitleChangedEventHandler,
                               &IID_ICoreWebView2DocumentTitleChangedEventHandler, ICoreWebView2*, IUnknown*>(
        [weak](ICoreWebView2* sender, IUnknown*) -> HRESULT {
            auto live = weak.lock();
            LPWSTR title = nullptr;
            if (live && SUCCEEDED(sender->get_DocumentTitle(&title)) && title && *title)
                ::SetWindowTextW(live->hwnd, title);
            ::CoTaskMemFree(title);
            return S_OK;
        });
    webview->add_DocumentTitleChanged(titled.get(), &token);

    auto loading = held_handler<ICoreWebView2ContentLoadingEventHandler, &IID_ICoreWebView2ContentLoadingEventHandler,
                                ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*>(
        [weak](ICoreWebView2* sender, ICoreWebView2ContentLoadingEventArgs*) -> HRESULT {
            LPWSTR source = nullptr;
            sender->get_Source(&source);
            const std::string url = take(source);
            if (auto live = weak.lock()) live->url = url;
            return S_OK;
        });
    webview->add_ContentLoading(loading.get(), &token);

    // The program's own pages are not for a pop-up.
    auto starting = held_handler<ICoreWebView2NavigationStartingEventHandler,
                                 &IID_ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                                 ICoreWebView2NavigationStartingEventArgs*>(
        [weak](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) -> HRESULT {
            auto live = weak.lock();
            if (!live) return S_OK;
            LPWSTR uri = nullptr;
            args->get_Uri(&uri);
            const auto& refuse = live->backend.page_needs().refuse_navigation;
            if (!refuse) return S_OK;
            if (auto why = refuse(platform::NavigationRequest{live->url, take(uri), false, false})) {
                std::fprintf(stderr, "navigation: %s\n", why->c_str());
                args->put_Cancel(TRUE);
            }
            return S_OK;
        });
    webview->add_NavigationStarting(starting.get(), &token);

    auto opening = held_handler<ICoreWebView2NewWindowRequestedEventHandler,
                                &IID_ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
                                ICoreWebView2NewWindowRequestedEventArgs*>(
        [weak](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) -> HRESULT {
            auto live = weak.lock();
            if (!live) {
                args->put_Handled(TRUE);
                return S_OK;
            }
            on_new_window(live->backend, ::GetWindow(live->hwnd, GW_OWNER), live->environment.get(), live->url, true,
                          args);
            return S_OK;
        });
    webview->add_NewWindowRequested(opening.get(), &token);

    auto asking = held_handler<ICoreWebView2PermissionRequestedEventHandler,
                               &IID_ICoreWebView2PermissionRequestedEventHandler, ICoreWebView2*,
                               ICoreWebView2PermissionRequestedEventArgs*>(
        [weak](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) -> HRESULT {
            if (auto live = weak.lock()) on_permission(live->backend, live->hwnd, live->url, true, args);
            else args->put_State(COREWEBVIEW2_PERMISSION_STATE_DENY);
            return S_OK;
        });
    webview->add_PermissionRequested(asking.get(), &token);

    // Its engine process ended: the pop-up goes, its opener stays.
    auto failed = held_handler<ICoreWebView2ProcessFailedEventHandler, &IID_ICoreWebView2ProcessFailedEventHandler,
                               ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>(
        [weak](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*) -> HRESULT {
            if (auto live = weak.lock()) ::PostMessageW(live->hwnd, WM_CLOSE, 0, 0);
            return S_OK;
        });
    webview->add_ProcessFailed(failed.get(), &token);

    Com<ICoreWebView2_4> webview4;
    if (SUCCEEDED(webview->QueryInterface(IID_ICoreWebView2_4, reinterpret_cast<void**>(webview4.put()))) &&
        webview4) {
        auto downloading = held_handler<ICoreWebView2DownloadStartingEventHandler,
                                        &IID_ICoreWebView2DownloadStartingEventHandler, ICoreWebView2*,
                                        ICoreWebView2DownloadStartingEventArgs*>(
            [weak](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) -> HRESULT {
                if (auto live = weak.lock()) on_download(live->backend, live->url, true, {}, args);
                else args->put_Cancel(TRUE);
                return S_OK;
            });
        webview4->add_DownloadStarting(downloading.get(), &token);
    }
    Com<ICoreWebView2_11> webview11;
    if (SUCCEEDED(webview->QueryInterface(IID_ICoreWebView2_11, reinterpret_cast<void**>(webview11.put()))) &&
        webview11) {
        auto menu = held_handler<ICoreWebView2ContextMenuRequestedEventHandler,
                                 &IID_ICoreWebView2ContextMenuRequestedEventHandler, ICoreWebView2*,
                                 ICoreWebView2ContextMenuRequestedEventArgs*>(
            [weak](ICoreWebView2*, ICoreWebView2ContextMenuRequestedEventArgs* args) -> HRESULT {
                if (auto live = weak.lock()) on_context_menu(live->backend, live->environment.get(), live->hwnd, args);
                return S_OK;
            });
        webview11->add_ContextMenuRequested(menu.get(), &token);
    }
}

}  // namespace

namespace {

// ---------------------------------------------------------------- frames and navigation

bool back_or_forward(ICoreWebView2NavigationStartingEventArgs* args) {
    Com<ICoreWebView2NavigationStartingEventArgs3> kinded;
    COREWEBVIEW2_NAVIGATION_KIND kind = COREWEBVIEW2_NAVIGATION_KIND_NEW_DOCUMENT;
    if (SUCCEEDED(args->QueryInterface(IID_ICoreWebView2NavigationStartingEventArgs3,
                                       reinterpret_cast<void**>(kinded.put()))) &&
        kinded)
        kinded->get_NavigationKind(&kind);
    return kind == COREWEBVIEW2_NAVIGATION_KIND_BACK_OR_FORWARD;
}

// The pop-up child windows the window `owner` holds open.
int open_popups_of(HWND owner) {
    int open = 0;
    for (const auto& [hwnd, popup] : popups())
        if (::GetWindow(hwnd, GW_OWNER) == owner) ++open;
    return open;
}

// A report posted by frame_report.js through a document's channel; the
// engine names the document that sent it. Counted only with the run's key.
bool take_frame_report(Engine& engine, ICoreWebView2WebMessageReceivedEventArgs* args, const std::string& message,
                       bool top) {
    if (engine.frame_key.empty() || message.compare(0, engine.frame_key.size(), engine.frame_key) != 0) return false;
    LPWSTR source = nullptr;
    args->get_Source(&source);
    if (auto report = read_posted_frame_report(message, engine.frame_key, take(source), top))
        engine.witness.report(*report, now_ms());
    return true;
}

// Every navigation of the view's top document, as it starts and at each
// redirect: the program's own pages only for the program's own pages (and
// the program), and where a service page's window may go. A refused one goes
// nowhere and says why in one line.
void judge_main_navigation(Engine& engine, ICoreWebView2NavigationStartingEventArgs* args) {
    const auto& needs = engine.backend.page_needs();
    LPWSTR uri = nullptr;
    args->get_Uri(&uri);
    platform::NavigationRequest navigation;
    navigation.current_url = engine.view.url();
    navigation.target_url = take(uri);
    navigation.back_forward = back_or_forward(args);
    // A redirect carries on the navigation that started it, with its click.
    UINT64 id = 0;
    BOOL redirected = FALSE, by_person = FALSE;
    args->get_NavigationId(&id);
    args->get_IsRedirected(&redirected);
    args->get_IsUserInitiated(&by_person);
    // The program's Navigate replaces whatever the page had under way: the
    // next navigation that starts is the program's, wherever the engine
    // writes its address a little differently (a "/" added, escapes).
    if (!redirected) {
        navigation.by_program =
            !engine.program_load.empty() && is_local_page(navigation.target_url, engine.program_load);
        engine.program_load.clear();
    }
    const bool acted = by_person != FALSE || navigation.back_forward || navigation.by_program;
    if (!redirected || id != engine.navigation_id) engine.navigation_by_person = acted;
    else engine.navigation_by_person = engine.navigation_by_person || acted;
    engine.navigation_id = id;

    std::optional<std::string> why;
    if (needs.refuse_navigation) why = needs.refuse_navigation(navigation);
    if (!why && needs.refuse_main_navigation) {
        platform::MainNavigation main;
        main.current_url = navigation.current_url;
        main.target_url = navigation.target_url;
        main.user_gesture = engine.navigation_by_person;
        main.popup_open = open_popups_of(engine.window.hwnd()) > 0;
        main.frames = engine.witness.facts(now_ms());
        why = needs.refuse_main_navigation(main);
    }
    if (!why) return;
    std::fprintf(stderr, "navigation: %s\n", why->c_str());
    args->put_Cancel(TRUE);
}

// A frame's navigation: the program's own pages stay the program's. One that
// goes ahead puts a document of its target's origin into the page at once,
// before that document can report itself.
void judge_frame_navigation(Engine& engine, ICoreWebView2NavigationStartingEventArgs* args) {
    LPWSTR uri = nullptr;
    args->get_Uri(&uri);
    platform::NavigationRequest navigation;
    navigation.current_url = engine.view.url();
    navigation.target_url = take(uri);
    navigation.back_forward = back_or_forward(args);
    if (const auto& refuse = engine.backend.page_needs().refuse_navigation) {
        if (auto why = refuse(navigation)) {
            std::fprintf(stderr, "navigation: %s\n", why->c_str());
            args->put_Cancel(TRUE);
            return;
        }
    }
    if (auto report = frame_navigation_report(navigation.target_url)) engine.witness.report(*report, now_ms());
}

// A child frame's own channel carries its document's reports (and nothing
// else: the page-to-shell channel is the top document's alone).
void watch_frame(const std::weak_ptr<Engine>& weak, ICoreWebView2Frame* frame) {
    Com<ICoreWebView2Frame2> frame2;
    if (FAILED(frame->QueryInterface(IID_ICoreWebView2Frame2, reinterpret_cast<void**>(frame2.put()))) || !frame2)
        return;
    EventRegistrationToken token{};
    auto received = held_handler<ICoreWebView2FrameWebMessageReceivedEventHandler,
                                 &IID_ICoreWebView2FrameWebMessageReceivedEventHandler, ICoreWebView2Frame*,
                                 ICoreWebView2WebMessageReceivedEventArgs*>(
        [weak](ICoreWebView2Frame*, ICoreWebView2WebMessageReceivedEventArgs* args) -> HRESULT {
            auto live = weak.lock();
            LPWSTR posted = nullptr;
            if (!live || FAILED(args->TryGetWebMessageAsString(&posted))) return S_OK;
            take_frame_report(*live, args, take(posted), false);
            return S_OK;
        });
    frame2->add_WebMessageReceived(received.get(), &token);
}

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

    // Every document of every frame reports itself first (frame_report.js),
    // before the page's own scripts and the program's.
    engine->frame_key = new_token();
    webview->AddScriptToExecuteOnDocumentCreated(
        widen("(" + std::string(kFrameReportScript) + ")(" + json_string(engine->frame_key) + ");").c_str(), nullptr);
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
                serve_local(live, address, args);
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
                const std::string posted_text = take(posted);
                if (take_frame_report(*live, args, posted_text, true)) return S_OK;
                std::uint64_t id = 0;
                std::string text;
                if (!parse_call(posted_text, id, text)) return S_OK;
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
                live->witness.committed();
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
                if (live) on_permission(live->backend, live->window.hwnd(), live->view.url(), false, args);
                else args->put_State(COREWEBVIEW2_PERMISSION_STATE_DENY);
                return S_OK;
            }),
        &token);

    // Pop-ups: the core decides between a child window, the system's
    // browser and nothing.
    webview->add_NewWindowRequested(
        handler<ICoreWebView2NewWindowRequestedEventHandler, &IID_ICoreWebView2NewWindowRequestedEventHandler,
                ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs*>(
            [weak](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) -> HRESULT {
                auto live = weak.lock();
                if (!live) {
                    args->put_Handled(TRUE);
                    return S_OK;
                }
                on_new_window(live->backend, live->window.hwnd(), live->environment.get(), live->view.url(), false,
                              args);
                return S_OK;
            }),
        &token);

    // The page's context menu, as the core arranges it.
    Com<ICoreWebView2_11> webview11;
    if (SUCCEEDED(webview->QueryInterface(IID_ICoreWebView2_11, reinterpret_cast<void**>(webview11.put()))) &&
        webview11) {
        webview11->add_ContextMenuRequested(
            handler<ICoreWebView2ContextMenuRequestedEventHandler, &IID_ICoreWebView2ContextMenuRequestedEventHandler,
                    ICoreWebView2*, ICoreWebView2ContextMenuRequestedEventArgs*>(
                [weak](ICoreWebView2*, ICoreWebView2ContextMenuRequestedEventArgs* args) -> HRESULT {
                    if (auto live = weak.lock())
                        on_context_menu(live->backend, live->environment.get(), live->window.hwnd(), args);
                    return S_OK;
                }),
            &token);
    }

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
                if (auto next = hook(live->view, platform::ProcessEnd::Crashed)) live->load_as_program(*next);
                return S_OK;
            }),
        &token);

    // Downloads: written into a new hidden file, then given a name that
    // replaces nothing; a download the core does not accept is cancelled.
    Com<ICoreWebView2_4> webview4;
    if (SUCCEEDED(webview->QueryInterface(IID_ICoreWebView2_4, reinterpret_cast<void**>(webview4.put()))) &&
        webview4) {
        webview4->add_DownloadStarting(
            handler<ICoreWebView2DownloadStartingEventHandler, &IID_ICoreWebView2DownloadStartingEventHandler,
                    ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs*>(
                [weak](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) -> HRESULT {
                    if (auto live = weak.lock())
                        on_download(live->backend, live->view.url(), false, live->witness.facts(now_ms()), args);
                    else args->put_Cancel(TRUE);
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

    // Where the top document and every frame may go.
    webview->add_NavigationStarting(
        handler<ICoreWebView2NavigationStartingEventHandler, &IID_ICoreWebView2NavigationStartingEventHandler,
                ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*>(
            [weak](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) -> HRESULT {
                if (auto live = weak.lock()) judge_main_navigation(*live, args);
                else args->put_Cancel(TRUE);
                return S_OK;
            }),
        &token);
    webview->add_FrameNavigationStarting(
        handler<ICoreWebView2NavigationStartingEventHandler, &IID_ICoreWebView2NavigationStartingEventHandler,
                ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*>(
            [weak](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) -> HRESULT {
                if (auto live = weak.lock()) judge_frame_navigation(*live, args);
                else args->put_Cancel(TRUE);
                return S_OK;
            }),
        &token);
    // The frames' reports come through each frame's own channel.
    if (webview4) {
        webview4->add_FrameCreated(
            handler<ICoreWebView2FrameCreatedEventHandler, &IID_ICoreWebView2FrameCreatedEventHandler, ICoreWebView2*,
                    ICoreWebView2FrameCreatedEventArgs*>(
                [weak](ICoreWebView2*, ICoreWebView2FrameCreatedEventArgs* args) -> HRESULT {
                    Com<ICoreWebView2Frame> frame;
                    if (SUCCEEDED(args->get_Frame(frame.put())) && frame) watch_frame(weak, frame.get());
                    return S_OK;
                }),
            &token);
    }

    engine->load_as_program(engine->start_url);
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
