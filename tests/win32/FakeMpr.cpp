// A test stand-in for "MPR.DLL", put beside a copy of tavrin.scr by
// scripts/test-windows.sh to see what the password-change mode ("/a") hands
// the system's PwdChangePasswordA: each call appends one line, the key name,
// the owner window in decimal and the two reserved words, to mpr-calls.txt
// beside this library. Built without TAVRIN_FAKE_MPR_EXPORTS_CHANGE it
// exports no such function and only notes that it was loaded.
#include <windows.h>

#include <cstdint>
#include <cstdio>

namespace {

HMODULE self = nullptr;

void note(const char *line) {
    wchar_t path[MAX_PATH + 32] = {};
    const DWORD n = GetModuleFileNameW(self, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return;
    wchar_t *slash = wcsrchr(path, L'\\');
    if (!slash)
        return;
    wcscpy(slash + 1, L"mpr-calls.txt");
    if (FILE *out = _wfopen(path, L"ab")) {
        std::fputs(line, out);
        std::fputs("\n", out);
        std::fclose(out);
    }
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        self = instance;
        note("loaded");
    }
    return TRUE;
}

#ifdef TAVRIN_FAKE_MPR_EXPORTS_CHANGE
extern "C" __declspec(dllexport) DWORD WINAPI
    PwdChangePasswordA(LPCSTR key, HWND owner, DWORD reserved1, DWORD reserved2) {
    char line[512];
    std::snprintf(line, sizeof line, "PwdChangePasswordA %s %lld %lu %lu", key ? key : "(null)",
                  static_cast<long long>(reinterpret_cast<std::intptr_t>(owner)),
                  static_cast<unsigned long>(reserved1), static_cast<unsigned long>(reserved2));
    note(line);
    return 0;
}
#else
extern "C" __declspec(dllexport) DWORD WINAPI PwdGetPasswordStatusA(LPCSTR, DWORD, LPDWORD) {
    return 0;
}
#endif
