// The saver's host on Windows.
#include "Win32SaverHost.h"

#include "Paths.h"
#include "Utf8.h"
#include "Win32MciPlayer.h"

#include <windows.h>

namespace tavrin {

namespace {

// Formats moments in the user's locale and supplies the host's player, settings paths and error
// output. Both formatters build a SYSTEMTIME, have Windows write into a fixed buffer and pass the
// returned count to fromBuffer, which turns a failure into an empty string. Errors go as one UTF-8
// line straight to the standard error handle.
SYSTEMTIME systemTime(const LocalDateTime &m) {
    SYSTEMTIME st{};
    st.wYear = WORD(m.year);
    st.wMonth = WORD(m.month);
    st.wDay = WORD(m.day);
    st.wHour = WORD(m.hour);
    st.wMinute = WORD(m.minute);
    st.wSecond = WORD(m.second);
    st.wMilliseconds = WORD(m.ms);
    // The day of the week is not read by the short date; GetDateFormatEx
    // works it out itself where a pattern asks for it.
    return st;
}

std::u16string fromBuffer(const wchar_t *buffer, int n) {
    // The count includes the terminator: a ten-character date returns 11, and 10 characters are
    // kept. Zero means the call failed, so the buffer, which is never initialised, must not be
    // read.
    if (n <= 1)
        return {};
    return std::u16string(reinterpret_cast<const char16_t *>(buffer), std::size_t(n - 1));
}

} // namespace

std::u16string Win32DateTimeFormat::shortDate(const LocalDateTime &moment) const {
    const SYSTEMTIME st = systemTime(moment);
    wchar_t buffer[128];
    return fromBuffer(buffer, GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &st,
                                              nullptr, buffer, 128, nullptr));
}

std::u16string Win32DateTimeFormat::longTime(const LocalDateTime &moment) const {
    const SYSTEMTIME st = systemTime(moment);
    wchar_t buffer[128];
    return fromBuffer(buffer,
                      GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &st, nullptr, buffer, 128));
}

std::unique_ptr<MediaPlayer> makeWin32Player() {
    return makeMciPlayer();
}

std::unique_ptr<MediaPlayer> Win32SaverHost::makePlayer() {
    return makeWin32Player();
}

SettingsPaths Win32SaverHost::settingsPaths() {
    return SettingsPaths::forExe(ExeName());
}

void Win32SaverHost::showError(std::u16string_view message) {
    WriteErrorLine(message);
}

void WriteErrorLine(std::u16string_view message) {
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    // Null means the process has no standard error, INVALID_HANDLE_VALUE that the query failed;
    // the message is then dropped.
    if (err == nullptr || err == INVALID_HANDLE_VALUE)
        return;
    const std::string line = "tavrin: " + utf16ToUtf8(message) + "\n";
    DWORD written = 0;
    WriteFile(err, line.data(), DWORD(line.size()), &written, nullptr);
}

} // namespace tavrin
