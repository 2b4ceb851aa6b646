/*
 * Wraps the Win32 process and shell calls, with UTF-8 text on the outside and widen and narrow
 * converting around the calls. No launch waits for the started program to end, and a failed one
 * comes back as a Result whose text carries the system's error number. Nothing is kept between
 * calls, so they need no order.
 */
#include "win_process.hpp"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>

#include "util/windows_command_line.hpp"
#include "win_text.hpp"

namespace brivane::win {

Result<std::string> WinProcess::current_executable() const {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return fail("cannot name the program's own file");
        // A cut name returns the full buffer size, so only a smaller n is a whole name; n leaves
        // out the terminator.
        if (n < path.size()) {
            path.resize(n);
            return narrow(path);
        }
        // Doubling from 260 reaches 33280, the first size past this limit; a name that fills even
        // that fails.
        if (path.size() >= 32768) return fail("the program's own file name is too long");
        path.resize(path.size() * 2);
    }
}

std::vector<std::string> WinProcess::arguments() const {
    int count = 0;
    LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> out;
    if (!argv) return out;
    // Entry 0 is the program itself: `app.exe a b` gives a and b.
    for (int i = 1; i < count; ++i) out.push_back(narrow(argv[i]));
    ::LocalFree(argv);
    return out;
}

Result<void> WinProcess::spawn_detached(const std::string& program, const std::vector<std::string>& args) {
    // CreateProcessW may write into the command line, so this buffer must stay mutable.
    std::wstring line = widen(windows_command_line(program, args));
    const std::wstring exe = widen(program);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE,
                          CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &startup,
                          &info))
        return fail("cannot start " + program + ": error " + std::to_string(::GetLastError()));
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    return {};
}

void WinProcess::exit(int code) {
    // ExitProcess skips the C runtime's own exit, so buffered stdio output must be written first.
    std::fflush(nullptr);
    ::ExitProcess(static_cast<UINT>(code));
}

Result<void> WinProcess::open_file_with_system(const std::string& path) { return shell_open(path); }

Result<void> WinProcess::start_installer(const std::string& program, const std::string& parameters) {
    const std::wstring file = widen(program);
    const std::wstring text = widen(parameters);
    // No owner window, no working folder, shown: the installer is on its own
    // once this process has ended.
    const auto result = reinterpret_cast<INT_PTR>(
        ::ShellExecuteW(nullptr, L"open", file.c_str(), text.c_str(), nullptr, SW_SHOW));
    // The returned handle is really a number: above 32 means started, while 2, for instance, is
    // file not found.
    if (result <= 32) return fail("cannot start " + program + " (error " + std::to_string(result) + ")");
    return {};
}

Result<void> shell_open(const std::string& target) {
    const std::wstring wide = widen(target);
    const auto result = reinterpret_cast<INT_PTR>(
        ::ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result <= 32) return fail("the system could not open " + target + " (error " + std::to_string(result) + ")");
    return {};
}

}  // namespace brivane::win
