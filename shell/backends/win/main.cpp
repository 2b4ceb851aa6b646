// Brivane Desktop on Windows: the Win32 + WebView2 backend wired to the core.
// One instance per person: a second start hands over to the first window
// and ends with code 0.
#include <windows.h>
#include <sddl.h>

#include <string>

#include "app/app.hpp"
#include "app/single_instance.hpp"
#include "settings/settings.hpp"
#include "win_backend.hpp"
#include "win_process.hpp"
#include "win_text.hpp"

namespace {

// The person's account identifier ("S-1-5-21-…"), or "" when the process
// cannot read its own token.
std::string user_sid() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::string buffer(size, '\0');
    std::string out;
    if (size && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        LPWSTR text = nullptr;
        if (::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
            out = brivane::win::narrow(text);
            ::LocalFree(text);
        }
    }
    ::CloseHandle(token);
    return out;
}

// Brings the first instance's window to the front, shown and restored.
void hand_over(const std::string& identifier) {
    const std::wstring window_class = brivane::win::widen(brivane::main_window_class(identifier));
    // The first instance may still be creating its window.
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (HWND first = ::FindWindowW(window_class.c_str(), nullptr)) {
            if (::IsIconic(first) || !::IsWindowVisible(first)) ::ShowWindow(first, SW_RESTORE);
            ::SetForegroundWindow(first);
            return;
        }
        ::Sleep(100);
    }
}

}  // namespace

int main() {
    const brivane::Settings& settings = brivane::settings();
    const std::wstring lock_name =
        brivane::win::widen(brivane::single_instance_lock_name(settings.identifier, user_sid()));
    HANDLE lock = ::CreateMutexW(nullptr, TRUE, lock_name.c_str());
    if (lock && ::GetLastError() == ERROR_ALREADY_EXISTS) {
        hand_over(settings.identifier);
        ::CloseHandle(lock);
        return 0;
    }
    brivane::win::WinBackend backend(settings);
    backend.hold_single_instance_lock(lock);
    brivane::win::WinProcess process;
    return brivane::run_application(backend, process);
}
