// The OS services on Windows.
#include "Win32OsServices.h"

#include <windows.h>

#include <shellapi.h>

namespace tavrin {

namespace {

// Answers each service request with Win32 calls and brings the result back in the interface's
// portable types, so a failure becomes false, an empty string, an empty function or nullopt.
// Window handles come in as integers and are cast back here. UTF-16 text is handed over by
// reinterpreting its pointer, which works because wchar_t is 16 bits wide on Windows. The two
// password functions are looked up by name in a library the caller loaded first; their wrappers
// hold only the bare address, so that library must stay loaded as long as a wrapper is used.
const wchar_t *wide(const std::u16string &text) {
    return reinterpret_cast<const wchar_t *>(text.c_str());
}

// A function of a loaded library by name, in the type the caller knows it by.
template <typename Fn> Fn lookUp(LibraryHandle lib, const char *name) {
    // LoadLibraryW gives null on failure; answering null here lets both finders treat a missing
    // library and a missing export alike.
    if (!lib)
        return nullptr;
    // The step through void * avoids a compiler warning about casting between unlike function
    // types.
    return reinterpret_cast<Fn>(
        reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(lib), name)));
}

} // namespace

bool Win32OsServices::getCursorPos(CursorPoint &pt) {
    POINT p{};
    if (!GetCursorPos(&p))
        return false;
    pt.x = p.x;
    pt.y = p.y;
    return true;
}

void Win32OsServices::showCursor(bool show) {
    // ShowCursor keeps a count, not a flag: two hides need two shows before the pointer is back.
    ShowCursor(show ? TRUE : FALSE);
}

bool Win32OsServices::queryVersion(std::int32_t &platformId) {
    OSVERSIONINFOW info{};
    // The size must be set before the call, which refuses an unknown one: five DWORDs and 128 wide
    // characters, 20 + 256.
    info.dwOSVersionInfoSize = sizeof info; // 276
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExW(&info))
        return false;
#pragma GCC diagnostic pop
    platformId = std::int32_t(info.dwPlatformId);
    return true;
}

bool Win32OsServices::setScreenSaverRunning(bool running) {
    UINT scratch = 0;
    return SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, running ? 1 : 0, &scratch, 0) != 0;
}

void Win32OsServices::messageBeep() {
    MessageBeep(0);
}

std::u16string Win32OsServices::systemDirectory() {
    wchar_t buffer[MAX_PATH + 1] = {};
    const UINT n = GetSystemDirectoryW(buffer, MAX_PATH);
    // Zero is a failure; a value above the size passed is the room needed, with no path stored. On
    // success n leaves out the terminator.
    if (n == 0 || n > MAX_PATH)
        return {};
    return std::u16string(reinterpret_cast<const char16_t *>(buffer), n);
}

LibraryHandle Win32OsServices::loadLibrary(const std::u16string &name) {
    return LoadLibraryW(wide(name));
}

void Win32OsServices::freeLibrary(LibraryHandle lib) {
    if (lib)
        FreeLibrary(static_cast<HMODULE>(lib));
}

PwdChangePasswordFn Win32OsServices::findPwdChangePassword(LibraryHandle lib) {
    using Fn = DWORD(WINAPI *)(LPCSTR, HWND, DWORD, LPVOID);
    const Fn fn = lookUp<Fn>(lib, "PwdChangePasswordA");
    if (!fn)
        return {};
    // The 32-bit owner is widened with its sign, the way Windows extends window handles to 64
    // bits.
    return [fn](const char *key, std::int32_t owner, std::int32_t a, std::int32_t b) {
        fn(key, reinterpret_cast<HWND>(std::intptr_t(owner)), DWORD(a),
           reinterpret_cast<LPVOID>(std::intptr_t(b)));
    };
}

VerifyScreenSavePwdFn Win32OsServices::findVerifyScreenSavePwd(LibraryHandle lib) {
    using Fn = BOOL(WINAPI *)(HWND);
    const Fn fn = lookUp<Fn>(lib, "VerifyScreenSavePwd");
    if (!fn)
        return {};
    return [fn](std::uintptr_t window) { return fn(reinterpret_cast<HWND>(window)) != FALSE; };
}

std::optional<std::int32_t> Win32OsServices::readUserRegistryInteger(const std::u16string &key,
                                                                     const std::u16string &value) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, wide(key), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD type = 0;
    DWORD data = 0;
    DWORD size = sizeof data;
    const LONG status = RegQueryValueExW(opened, wide(value), nullptr, &type,
                                         reinterpret_cast<BYTE *>(&data), &size);
    RegCloseKey(opened);
    // The type matters as well as the size: the text "1" with its terminator also fills four
    // bytes.
    if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof data)
        return std::nullopt;
    return std::int32_t(data);
}

bool Win32OsServices::openDocument(const std::u16string &url) {
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", wide(url), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW reports success as any value above 32; lower ones are error codes.
    return result > 32;
}

std::uintptr_t Win32OsServices::foregroundWindow() {
    return reinterpret_cast<std::uintptr_t>(GetForegroundWindow());
}

void Win32OsServices::enableWindow(std::uintptr_t window, bool enable) {
    EnableWindow(reinterpret_cast<HWND>(window), enable ? TRUE : FALSE);
}

} // namespace tavrin
