/*
 * Runs a desktop application on Win32: windows, menu commands and work posted from other threads
 * all meet in one message loop. run() creates the message-only window, calls on_ready, shows the
 * windows made so far and then loops until WM_QUIT. A window's messages reach WinWindow::handle(),
 * which passes menu and accelerator commands back to WinBackend::menu_command(). Work handed to
 * post() waits in a locked queue until drain() takes it on the loop's thread. When Windows
 * destroys a window its hwnd() turns null but its entry in windows_ stays, so a found entry does
 * not mean a live window.
 */
#include "win_backend.hpp"

#include <dwmapi.h>
#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>

#include "app/single_instance.hpp"
#include "engine/runtime_missing.hpp"
#include "menu/menu.hpp"
#include "menu/windows_menu.hpp"
#include "settings/product_values.hpp"
#include "util/diagnostics.hpp"
#include "win_process.hpp"
#include "win_text.hpp"
#include "win_webview2.hpp"

namespace brivane::win {
namespace {

// Lies in the range from WM_APP up that Windows leaves to applications, so it cannot collide with
// a system message.
constexpr UINT kPostedWork = WM_APP + 1;
// Menu ids count up from here, clear of kDownloadButtonId; menu_command() ignores anything lower.
constexpr WORD kFirstMenuId = 1000;
constexpr WORD kDownloadButtonId = 100;
constexpr wchar_t kMessageClass[] = L"BrivaneMessages";

HINSTANCE instance() { return ::GetModuleHandleW(nullptr); }

// Turns a length in 96-DPI units into pixels, adding a half before the cast truncates: 15 at 144
// DPI is 22.5 + 0.5, so 23. The rounding is meant for lengths of zero or more, since the cast cuts
// towards zero.
int scaled(double logical, UINT dpi) { return static_cast<int>(logical * dpi / 96.0 + 0.5); }

// Gives 96, a scale of 1, for a null handle and when GetDpiForWindow returns 0, so callers can
// scale by the result without a check.
UINT dpi_of(HWND hwnd) {
    const UINT dpi = hwnd ? ::GetDpiForWindow(hwnd) : 0;
    return dpi ? dpi : 96;
}

// Ties a window handle to its WinWindow: create() passes `this` to CreateWindowExW, which hands it
// on as lpCreateParams, and WM_NCCREATE stores it in the window's user data for later messages.
LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<WinWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // No object is known for a message that comes before WM_NCCREATE, such as the first
    // WM_GETMINMAXINFO, nor once ~WinWindow has cleared the slot.
    if (!self) return ::DefWindowProcW(hwnd, message, wparam, lparam);
    return self->handle(hwnd, message, wparam, lparam);
}

// Positions are virtual-screen coordinates, so a monitor left of the primary one has a negative x.
// The scale is the horizontal DPI over 96: 144 gives 1.5.
platform::Monitor monitor_info(HMONITOR monitor) {
    MONITORINFOEXW info{};
    // Windows tells MONITORINFOEXW from the shorter MONITORINFO by this size, and only the longer
    // one carries szDevice.
    info.cbSize = sizeof info;
    ::GetMonitorInfoW(monitor, &info);
    platform::Monitor out;
    out.name = narrow(info.szDevice);
    out.position = {static_cast<double>(info.rcMonitor.left), static_cast<double>(info.rcMonitor.top)};
    out.size = {static_cast<double>(info.rcMonitor.right - info.rcMonitor.left),
                static_cast<double>(info.rcMonitor.bottom - info.rcMonitor.top)};
    UINT dpi_x = 96, dpi_y = 96;
    using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    // The function is looked up at run time, so the program does not need it in order to start;
    // without it, or when it fails, the scale is 1.
    if (HMODULE shcore = ::LoadLibraryW(L"shcore.dll")) {
        auto fn = reinterpret_cast<GetDpiForMonitorFn>(
            reinterpret_cast<void*>(::GetProcAddress(shcore, "GetDpiForMonitor")));
        if (!fn || FAILED(fn(monitor, 0, &dpi_x, &dpi_y))) dpi_x = 96;
    }
    out.scale_factor = dpi_x / 96.0;
    return out;
}

BOOL CALLBACK collect_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    reinterpret_cast<std::vector<platform::Monitor>*>(data)->push_back(monitor_info(monitor));
    return TRUE;
}

// The person's language as Windows names it ("de-DE").
std::string user_language() {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    if (::GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) == 0) return "en";
    return narrow(name);
}

// Presses a key combination for the focused control, as the edit entries of
// the menu do on Windows.
void press(WORD key, bool control) {
    INPUT inputs[4] = {};
    UINT n = 0;
    // Appends one key event. With control the order is Ctrl down, key down, key up, Ctrl up, which
    // fills all four slots; without it only two are used. A single SendInput call keeps other
    // input from slipping in between.
    auto add = [&](WORD vk, bool up) {
        inputs[n].type = INPUT_KEYBOARD;
        inputs[n].ki.wVk = vk;
        inputs[n].ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        ++n;
    };
    if (control) add(VK_CONTROL, false);
    add(key, false);
    add(key, true);
    if (control) add(VK_CONTROL, true);
    ::SendInput(n, inputs, sizeof(INPUT));
}

// The title bar's dark variant (DWMWA_USE_IMMERSIVE_DARK_MODE, which older
// headers do not name).
constexpr DWORD kUseImmersiveDarkMode = 20;

// The person's app mode: HKCU's AppsUseLightTheme; nothing when it is not set.
std::optional<std::uint32_t> apps_use_light_theme() {
    DWORD value = 0;
    DWORD size = sizeof value;
    // RRF_RT_REG_DWORD makes the call fail for a value of another type, which then counts as not
    // set.
    if (::RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                       L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

}  // namespace

// ---------------------------------------------------------------- window

WinWindow::WinWindow(WinBackend& backend, const WindowSettings& settings)
    : backend_(backend), settings_(settings) {}

// Clearing the user data first means the WM_DESTROY sent by DestroyWindow no longer reaches
// handle(), so a window torn down here does not call back into the backend. The brush and font go
// last, once nothing on screen uses them.
WinWindow::~WinWindow() {
    if (hwnd_) {
        ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        ::DestroyWindow(hwnd_);
    }
    if (background_) ::DeleteObject(background_);
    if (font_) ::DeleteObject(font_);
}

// Serves both CreateWindowExW and the AdjustWindowRectExForDpi calls, so the frame that is
// calculated matches the frame the window has.
DWORD WinWindow::style() const {
    DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    if (!settings_.resizable) style &= ~static_cast<DWORD>(WS_THICKFRAME | WS_MAXIMIZEBOX);
    return style;
}

// Registers a window class per label and creates the window hidden, since style() lacks
// WS_VISIBLE; run() shows it later. The window main uses the bare class name, while a label
// "about" adds ".about" to it.
Result<void> WinWindow::create() {
    const std::wstring class_name = widen(main_window_class(backend_.settings().identifier) +
                                          (settings_.label == "main" ? "" : "." + settings_.label));
    // The person's app mode, read once: the window's colour before the page
    // paints and its title bar follow it, as the pages' colour scheme does.
    scheme_ = look::windows_color_scheme(apps_use_light_theme());
    const Rgba bg = look::window_colour(scheme_, settings_.background);
    // Fills the window before the page paints and also backs the notice text in WM_CTLCOLORSTATIC,
    // so it has to live as long as the window.
    background_ = ::CreateSolidBrush(RGB(bg.r, bg.g, bg.b));
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = window_proc;
    wc.hInstance = instance();
    wc.hIcon = ::LoadIconW(instance(), MAKEINTRESOURCEW(1));
    wc.hIconSm = static_cast<HICON>(::LoadImageW(instance(), MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                 ::GetSystemMetrics(SM_CXSMICON),
                                                 ::GetSystemMetrics(SM_CYSMICON), 0));
    wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = background_;
    wc.lpszClassName = class_name.c_str();
    if (!::RegisterClassExW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return fail("cannot register the window class: error " + std::to_string(::GetLastError()));
    const std::wstring title = widen(settings_.title);
    HWND hwnd = ::CreateWindowExW(0, class_name.c_str(), title.c_str(), style(), CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                  instance(), this);
    if (!hwnd) return fail("cannot create the window: error " + std::to_string(::GetLastError()));
    // Messages sent during CreateWindowExW reach handle() before this assignment, which is why
    // handle() is given the handle as a parameter.
    hwnd_ = hwnd;
    if (scheme_ == look::ColorScheme::Dark) {
        // A system without dark title bars ignores the request.
        const BOOL dark = TRUE;
        ::DwmSetWindowAttribute(hwnd_, kUseImmersiveDarkMode, &dark, sizeof dark);
    }
    fit_client_area();
    return {};
}

// Works from the client size out to the window size: 800 units at 144 DPI become 1200 pixels, and
// AdjustWindowRectExForDpi adds the frame, caption and one menu row. create() calls it before
// there is a menu, and set_application_menu() calls it again afterwards.
void WinWindow::fit_client_area() {
    if (!hwnd_) return;
    const UINT dpi = dpi_of(hwnd_);
    RECT rect{0, 0, scaled(settings_.width, dpi), scaled(settings_.height, dpi)};
    ::AdjustWindowRectExForDpi(&rect, style(), ::GetMenu(hwnd_) != nullptr, 0, dpi);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    int x = 0, y = 0;
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    // Centres in the work area, which leaves out the taskbar: a 1200-pixel window in a work area
    // 1920 wide from 0 gets x = 360. Otherwise SWP_NOMOVE keeps the place Windows chose, and x and
    // y are ignored.
    if (settings_.center) {
        MONITORINFO info{};
        info.cbSize = sizeof info;
        ::GetMonitorInfoW(::MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY), &info);
        const RECT& work = info.rcWork;
        x = work.left + ((work.right - work.left) - width) / 2;
        y = work.top + ((work.bottom - work.top) - height) / 2;
    } else {
        flags |= SWP_NOMOVE;
    }
    ::SetWindowPos(hwnd_, nullptr, x, y, width, height, flags);
}

void WinWindow::show() {
    ::ShowWindow(hwnd_, SW_SHOWNORMAL);
    ::UpdateWindow(hwnd_);
}

// Creates the notice and its button as empty rectangles and lets layout() place them. From here on
// shows_notice() is true, which turns on the dialog keys in run(). Needs a window that create()
// has already made.
void WinWindow::show_runtime_missing() {
    const engine::RuntimeMissingTexts& texts = engine::runtime_missing_texts_for(user_language());
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    // A negative height asks for the character height rather than the cell height, which would
    // include internal leading.
    metrics.lfMessageFont.lfHeight = -scaled(15, dpi_of(hwnd_));
    font_ = ::CreateFontIndirectW(&metrics.lfMessageFont);
    notice_ = ::CreateWindowExW(0, L"STATIC", widen(texts.message).c_str(), WS_CHILD | WS_VISIBLE | SS_CENTER,
                                0, 0, 0, 0, hwnd_, nullptr, instance(), nullptr);
    download_ = ::CreateWindowExW(0, L"BUTTON", widen(texts.download).c_str(),
                                  WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 0, 0, hwnd_,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kDownloadButtonId)),
                                  instance(), nullptr);
    ::SendMessageW(notice_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    ::SendMessageW(download_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    layout();
    ::SetFocus(download_);
}

// Places the notice and button as one centred block, then hands the client rectangle to whoever
// set content_. At 96 DPI in a client area 600 high, top is (600 - 80 - 32 - 16) / 2 = 236 and the
// button starts at 332.
void WinWindow::layout() {
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    if (notice_) {
        const UINT dpi = dpi_of(hwnd_);
        // At most 520 units wide, with 32 units free on each side in a narrow window: 500 pixels
        // at 96 DPI leave 436.
        const int width = std::min<int>(client.right - 2 * scaled(32, dpi), scaled(520, dpi));
        const int text_height = scaled(80, dpi);
        const int button_width = scaled(260, dpi), button_height = scaled(32, dpi);
        const int top = (client.bottom - text_height - button_height - scaled(16, dpi)) / 2;
        ::MoveWindow(notice_, (client.right - width) / 2, top, width, text_height, TRUE);
        ::MoveWindow(download_, (client.right - button_width) / 2, top + text_height + scaled(16, dpi),
                     button_width, button_height, TRUE);
    }
    if (content_) content_(client);
}

// Takes the messages window_proc forwards. Cases that return have dealt with the message; those
// that break fall through to DefWindowProcW.
LRESULT WinWindow::handle(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_GETMINMAXINFO: {
            const UINT dpi = dpi_of(hwnd);
            RECT rect{0, 0, scaled(settings_.min_width, dpi), scaled(settings_.min_height, dpi)};
            ::AdjustWindowRectExForDpi(&rect, style(), ::GetMenu(hwnd) != nullptr, 0, dpi);
            auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
            // The settings give the least client size, so the frame is added before it becomes a
            // tracking limit. A minimum of zero leaves the system's own limit in place.
            if (settings_.min_width > 0) info->ptMinTrackSize.x = rect.right - rect.left;
            if (settings_.min_height > 0) info->ptMinTrackSize.y = rect.bottom - rect.top;
            return 0;
        }
        case WM_DPICHANGED: {
            // Windows proposes a rectangle already scaled for the new DPI; taking it as it is
            // keeps the window in place under the pointer while it is dragged between monitors.
            const RECT* suggested = reinterpret_cast<RECT*>(lparam);
            ::SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                           suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_SIZE:
            layout();
            return 0;
        case WM_CTLCOLORSTATIC:
            ::SetBkMode(reinterpret_cast<HDC>(wparam), TRANSPARENT);
            // On the dark canvas the notice is written in the light canvas's colour.
            if (scheme_ == look::ColorScheme::Dark) ::SetTextColor(reinterpret_cast<HDC>(wparam), RGB(245, 242, 234));
            // The returned brush paints behind the text, so the notice blends into the window.
            return reinterpret_cast<LRESULT>(background_);
        case WM_COMMAND:
            // Has to come before the menu test: BN_CLICKED is 0, the same high word a menu item
            // sends, so a click would otherwise go to menu_command(), which drops ids below
            // kFirstMenuId.
            if (LOWORD(wparam) == kDownloadButtonId && HIWORD(wparam) == BN_CLICKED) {
                if (auto opened = shell_open(std::string(engine::kWebView2DownloadUrl)); !opened)
                    std::fprintf(stderr, "%s\n", opened.error().c_str());
                return 0;
            }
            if (HIWORD(wparam) == 0 || HIWORD(wparam) == 1) {  // a menu item or an accelerator
                backend_.menu_command(LOWORD(wparam), *this);
                return 0;
            }
            break;
        case WM_CLOSE:
            ::DestroyWindow(hwnd);
            return 0;
        case WM_DESTROY:
            // Cleared before the backend is told, so that queries made from then on see the window
            // as gone.
            hwnd_ = nullptr;
            backend_.window_destroyed(*this);
            return 0;
        default:
            break;
    }
    return ::DefWindowProcW(hwnd, message, wparam, lparam);
}

std::string WinWindow::title() const {
    if (!hwnd_) return settings_.title;
    // One more than the reported length, for the terminating null. The resize then trims to what
    // was really copied, as the reported length may be larger than the text.
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(hwnd_)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(hwnd_, text.data(), static_cast<int>(text.size()))));
    return narrow(text);
}

std::optional<platform::Position> WinWindow::inner_position() const {
    POINT origin{0, 0};
    if (!hwnd_ || !::ClientToScreen(hwnd_, &origin)) return std::nullopt;
    return platform::Position{static_cast<double>(origin.x), static_cast<double>(origin.y)};
}

std::optional<platform::Position> WinWindow::outer_position() const {
    RECT rect{};
    if (!hwnd_ || !::GetWindowRect(hwnd_, &rect)) return std::nullopt;
    return platform::Position{static_cast<double>(rect.left), static_cast<double>(rect.top)};
}

platform::Size WinWindow::inner_size() const {
    RECT rect{};
    if (hwnd_) ::GetClientRect(hwnd_, &rect);
    // A client rectangle starts at 0, 0, so right and bottom are the size. Without a window the
    // result is 0 by 0.
    return {static_cast<double>(rect.right), static_cast<double>(rect.bottom)};
}

platform::Size WinWindow::outer_size() const {
    RECT rect{};
    if (hwnd_) ::GetWindowRect(hwnd_, &rect);
    return {static_cast<double>(rect.right - rect.left), static_cast<double>(rect.bottom - rect.top)};
}

double WinWindow::scale_factor() const { return dpi_of(hwnd_) / 96.0; }

std::optional<platform::Monitor> WinWindow::current_monitor() const {
    if (!hwnd_) return std::nullopt;
    return monitor_info(::MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST));
}

std::optional<platform::Monitor> WinWindow::primary_monitor() const {
    // The primary monitor holds the point 0, 0 of the virtual screen by definition, so no window
    // is needed.
    return monitor_info(::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
}

std::vector<platform::Monitor> WinWindow::available_monitors() const {
    std::vector<platform::Monitor> out;
    ::EnumDisplayMonitors(nullptr, nullptr, collect_monitor, reinterpret_cast<LPARAM>(&out));
    return out;
}

std::optional<platform::Monitor> WinWindow::monitor_from_point(platform::Position at) const {
    // Fractions are cut off, so 10.9 becomes 10. A point on no monitor gives nothing rather than
    // the nearest one.
    HMONITOR monitor = ::MonitorFromPoint(POINT{static_cast<LONG>(at.x), static_cast<LONG>(at.y)},
                                          MONITOR_DEFAULTTONULL);
    if (!monitor) return std::nullopt;
    return monitor_info(monitor);
}

std::optional<platform::Position> WinWindow::cursor_position() const {
    POINT at{};
    if (!::GetCursorPos(&at)) return std::nullopt;
    return platform::Position{static_cast<double>(at.x), static_cast<double>(at.y)};
}

bool WinWindow::is_focused() const { return hwnd_ && ::GetForegroundWindow() == hwnd_; }
bool WinWindow::is_maximized() const { return hwnd_ && ::IsZoomed(hwnd_); }
bool WinWindow::is_minimized() const { return hwnd_ && ::IsIconic(hwnd_); }
bool WinWindow::is_visible() const { return hwnd_ && ::IsWindowVisible(hwnd_); }
bool WinWindow::is_enabled() const { return hwnd_ && ::IsWindowEnabled(hwnd_); }
bool WinWindow::is_always_on_top() const {
    return hwnd_ && (::GetWindowLongPtrW(hwnd_, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

void WinWindow::toggle_maximize() {
    if (hwnd_) ::ShowWindow(hwnd_, ::IsZoomed(hwnd_) ? SW_RESTORE : SW_MAXIMIZE);
}

// Starts the system's own move loop by acting as if the title bar had been pressed. The mouse
// capture is released first, because a child holding it would keep the mouse messages that loop
// needs. The call comes back once the move ends.
Result<void> WinWindow::start_dragging() {
    if (!hwnd_) return fail("the window is gone");
    ::ReleaseCapture();
    ::SendMessageW(hwnd_, WM_NCLBUTTONDOWN, HTCAPTION, 0);
    return {};
}

// Posted rather than sent, so the caller finishes before the window is destroyed.
void WinWindow::close() {
    if (hwnd_) ::PostMessageW(hwnd_, WM_CLOSE, 0, 0);
}

// ---------------------------------------------------------------- backend

WinBackend::WinBackend(const Settings& settings) : settings_(settings) {}

// The windows go while the rest of the backend still exists, since they refer to it. Within an
// entry the view is declared last and so destroyed first, ahead of the window it refers to.
WinBackend::~WinBackend() {
    shutdown();
    windows_.clear();
    if (accelerators_) ::DestroyAcceleratorTable(accelerators_);
    if (messages_) ::DestroyWindow(messages_);
}

std::string WinBackend::local_origin() const { return "http://" + std::string(product::kWindowsLocalHost); }

// The slot is null until run() has filled it in; a posted message arriving earlier is swallowed.
LRESULT CALLBACK WinBackend::message_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kPostedWork) {
        if (auto* self = reinterpret_cast<WinBackend*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA))) self->drain();
        return 0;
    }
    return ::DefWindowProcW(hwnd, message, wparam, lparam);
}

// Empties the whole queue on one message, so the messages of later posts may find nothing left to
// do. The lock is dropped before work() runs, which lets the work call post() itself; what it adds
// is run in the same pass.
void WinBackend::drain() {
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(queue_mutex_);
            if (queue_.empty()) return;
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        work();
    }
}

// Must be called on the thread that is to own the windows, because a thread's loop receives
// messages only for windows it created. post() succeeds from the moment messages_ exists, so
// on_ready may already queue work.
int WinBackend::run(std::function<Result<void>()> on_ready) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = message_proc;
    wc.hInstance = instance();
    wc.lpszClassName = kMessageClass;
    ::RegisterClassExW(&wc);
    messages_ = ::CreateWindowExW(0, kMessageClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance(), nullptr);
    if (!messages_) {
        std::fprintf(stderr, "cannot create the event loop\n");
        return kFatalExitCode;
    }
    ::SetWindowLongPtrW(messages_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

    // A failed start never enters the loop; setting loop_gone_ makes later calls to post() return
    // false instead of queueing work nobody would run.
    if (Result<void> ready = on_ready ? on_ready() : Result<void>{}; !ready) {
        std::lock_guard lock(queue_mutex_);
        loop_gone_ = true;
        return kFatalExitCode;
    }
    // Shown once the menu bar is in place, so that the first size counts it.
    for (auto& [label, entry] : windows_) entry.window->show();

    MSG msg{};
    // GetMessageW returns 0 for WM_QUIT and -1 for an error, and both end the loop.
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        HWND main = nullptr;
        // Looked up again for each message, as the one before may have destroyed the window.
        if (auto it = windows_.find("main"); it != windows_.end()) main = it->second.window->hwnd();
        // A match arrives at the main window as WM_COMMAND with a high word of 1, whichever window
        // had the key, and must not be dispatched a second time.
        if (accelerators_ && main && ::TranslateAcceleratorW(main, accelerators_, &msg)) continue;
        // The notice's button takes Enter and Space as a dialog's would.
        if (main && windows_.at("main").window->shows_notice() && ::IsDialogMessageW(main, &msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    {
        // Flag and queue change under one lock, so no work can be added after the queue is
        // cleared.
        std::lock_guard lock(queue_mutex_);
        loop_gone_ = true;
        queue_.clear();
    }
    return exit_code_;
}

// Hands work to the loop's thread and may be called from any thread while the loop runs. The
// wake-up goes to a window rather than to the thread, so it still arrives while Windows runs a
// loop of its own, such as when a menu is open or a window is being dragged.
bool WinBackend::post(std::function<void()> work) {
    {
        std::lock_guard lock(queue_mutex_);
        if (loop_gone_ || !messages_) return false;
        queue_.push_back(std::move(work));
    }
    return ::PostMessageW(messages_, kPostedWork, 0, 0) != 0;
}

void WinBackend::quit() {
    // PostQuitMessage acts on the calling thread's queue, so it is sent through post() to reach
    // the loop; the direct call is left for when post() refuses.
    if (!post([] { ::PostQuitMessage(0); })) ::PostQuitMessage(0);
}

Result<platform::WebView*> WinBackend::create_window(const WindowSettings& settings) {
    // A closed window keeps its entry, so its label stays taken for the life of the backend.
    if (windows_.count(settings.label)) return fail("a window labelled " + settings.label + " exists");
    auto window = std::make_unique<WinWindow>(*this, settings);
    if (auto created = window->create(); !created) return fail(created.error());
    auto view = std::make_unique<WinWebView>(*this, *window);
    // Moving the owners into the map does not move the objects, so this pointer and the view's
    // reference to the window remain valid.
    WinWebView* out = view.get();
    const std::string label = settings.label;
    windows_[label] = Entry{std::move(window), std::move(view)};
    Entry& entry = windows_[label];
    // A missing runtime is not a failure here: the window stays, shows the notice, and the caller
    // still gets its view.
    if (!start_webview2(*this, *entry.window, *entry.view, settings.url)) entry.window->show_runtime_missing();
    return out;
}

platform::WebView* WinBackend::webview(const std::string& window_label) {
    auto it = windows_.find(window_label);
    return it == windows_.end() || !it->second.window->hwnd() ? nullptr : it->second.view.get();
}

std::vector<platform::Window*> WinBackend::windows() {
    std::vector<platform::Window*> out;
    for (auto& [label, entry] : windows_)
        if (entry.window->hwnd()) out.push_back(entry.window.get());
    return out;
}

// Builds the menu, the id table and the accelerators in one pass, then attaches the bar to the
// window main, which has to exist by then.
Result<void> WinBackend::set_application_menu(const menu::MenuBar& bar) {
    HMENU menu_bar = ::CreateMenu();
    if (!menu_bar) return fail("cannot create the menu bar");
    std::vector<ACCEL> table;
    menu_items_.clear();
    for (const menu::Submenu& submenu : bar.submenus) {
        HMENU popup = ::CreatePopupMenu();
        for (const menu::Item& item : submenu.items) {
            if (item.kind == menu::Item::Kind::Separator) {
                ::AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
                continue;
            }
            // The id is the item's index in menu_items_ plus 1000. Separators take none: Open,
            // separator, Quit become 1000 and 1001. menu_command() relies on this to find the item
            // again.
            const WORD id = static_cast<WORD>(kFirstMenuId + menu_items_.size());
            menu_items_.push_back(item);
            ::AppendMenuW(popup, MF_STRING, id, widen(menu::windows_item_text(item)).c_str());
            std::optional<menu::WindowsKey> key;
            if (item.kind == menu::Item::Kind::Command) {
                key = menu::windows_key(item.accelerator);
            } else if (menu::windows_entry(item.predefined).in_accelerator_table) {
                key = menu::windows_entry(item.predefined).shortcut;
            }
            if (!key) continue;
            ACCEL accel{};
            accel.fVirt = static_cast<BYTE>(FVIRTKEY | (key->control ? FCONTROL : 0) | (key->shift ? FSHIFT : 0) |
                                            (key->alt ? FALT : 0));
            accel.key = key->virtual_key;
            accel.cmd = id;
            table.push_back(accel);
        }
        ::AppendMenuW(menu_bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup),
                      widen(menu::windows_plain_label(submenu.title)).c_str());
    }
    if (accelerators_) ::DestroyAcceleratorTable(accelerators_);
    // Kept beside the system's table for accelerator_key(), which does its own matching for keys
    // the page area reports.
    accelerator_list_ = table;
    accelerators_ = table.empty() ? nullptr : ::CreateAcceleratorTableW(table.data(), static_cast<int>(table.size()));
    auto it = windows_.find("main");
    if (it == windows_.end() || !it->second.window->hwnd()) {
        ::DestroyMenu(menu_bar);
        return fail("there is no window main to attach the menu to");
    }
    if (menu_) ::DestroyMenu(menu_);
    menu_ = menu_bar;
    ::SetMenu(it->second.window->hwnd(), menu_);
    // The menu bar has just taken height from the client area, so the window grows to give it
    // back.
    it->second.window->fit_client_area();
    return {};
}

// Turns an id back into its item, tells the hook, and for predefined entries then acts on the
// window. Ids outside the table are ignored; the lower bound also keeps the subtraction from going
// negative.
void WinBackend::menu_command(WORD id, WinWindow& window) {
    if (id < kFirstMenuId) return;
    const std::size_t index = static_cast<std::size_t>(id - kFirstMenuId);
    if (index >= menu_items_.size()) return;
    // A copy, because a hook that installs another menu clears menu_items_ while the item is still
    // needed below.
    const menu::Item item = menu_items_[index];
    if (item.kind == menu::Item::Kind::Command) {
        if (hooks_.on_menu_event) hooks_.on_menu_event(item.id);
        return;
    }
    if (hooks_.on_menu_event) hooks_.on_menu_event(std::string(menu::predefined_id(item.predefined)));
    using P = menu::Predefined;
    // Read after the hook has run, so it is null if the hook destroyed the window.
    HWND hwnd = window.hwnd();
    switch (item.predefined) {
        case P::Hide: ::ShowWindow(hwnd, SW_HIDE); break;
        case P::Quit: ::PostQuitMessage(0); break;
        case P::CloseWindow: window.close(); break;
        case P::Minimize: ::ShowWindow(hwnd, SW_MINIMIZE); break;
        case P::Undo: press('Z', true); break;
        case P::Redo: press('Y', true); break;
        case P::Cut: press('X', true); break;
        case P::Copy: press('C', true); break;
        case P::Paste: press('V', true); break;
        case P::SelectAll: press('A', true); break;
        case P::Find: webview2_find(*this, window); break;
        case P::Print: webview2_print(*this, window); break;
        default: break;  // About, Services, Hide Others, Full Screen: nothing on Windows
    }
}

bool WinBackend::accelerator_key(UINT virtual_key, WinWindow& window) {
    // The high bit of GetKeyState says the key is down; the low bit is only the toggle state.
    const auto down = [](int vk) { return (::GetKeyState(vk) & 0x8000) != 0; };
    const BYTE held = static_cast<BYTE>((down(VK_CONTROL) ? FCONTROL : 0) | (down(VK_SHIFT) ? FSHIFT : 0) |
                                        (down(VK_MENU) ? FALT : 0));
    for (const ACCEL& accel : accelerator_list_) {
        // The modifiers must match exactly, so Ctrl+Shift+P does not set off an entry for Ctrl+P.
        // The mask drops FVIRTKEY, which the table entries carry and held does not.
        if (accel.key == virtual_key && (accel.fVirt & (FCONTROL | FSHIFT | FALT)) == held) {
            menu_command(accel.cmd, window);
            // Returns at once, since the command's hook may install another menu and replace the
            // list being walked.
            return true;
        }
    }
    return false;
}

void WinBackend::window_destroyed(WinWindow& window) {
    if (window.label() == "main") ::PostQuitMessage(0);
}

Result<void> WinBackend::open_with_system(const std::string& url) { return shell_open(url); }

std::optional<platform::SystemFolders> WinBackend::system_folders() const {
    // Gives an empty string when the folder cannot be found. The path is freed on both outcomes,
    // as SHGetKnownFolderPath requires; CoTaskMemFree accepts null.
    const auto known = [](REFKNOWNFOLDERID id) {
        PWSTR path = nullptr;
        std::string out;
        if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path)) && path) out = narrow(path);
        ::CoTaskMemFree(path);
        return out;
    };
    platform::SystemFolders folders;
    folders.profile = known(FOLDERID_Profile);
    folders.roaming_data = known(FOLDERID_RoamingAppData);
    folders.local_data = known(FOLDERID_LocalAppData);
    folders.desktop = known(FOLDERID_Desktop);
    folders.documents = known(FOLDERID_Documents);
    folders.downloads = known(FOLDERID_Downloads);
    folders.pictures = known(FOLDERID_Pictures);
    folders.music = known(FOLDERID_Music);
    folders.videos = known(FOLDERID_Videos);
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD n = ::GetTempPathW(MAX_PATH + 1, temp);
    // The count leaves out the terminating null. Zero means failure and more than MAX_PATH means
    // the buffer was too small; either way temp is left unset.
    if (n > 0 && n <= MAX_PATH) folders.temp = narrow(std::wstring_view(temp, n));
    return folders;
}

// Clearing the handle makes a second call do nothing, which matters because the destructor calls
// this too. ReleaseMutex succeeds only on the thread that owns the mutex.
void WinBackend::shutdown() {
    std::lock_guard lock(lock_mutex_);
    if (instance_lock_) {
        ::ReleaseMutex(instance_lock_);
        ::CloseHandle(instance_lock_);
        instance_lock_ = nullptr;
    }
}

}  // namespace brivane::win
