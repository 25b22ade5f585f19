// Error texts from FormatMessageW, in the user's language.
#include "Win32Error.h"

#include "Utf8.h"

#include <windows.h>

namespace tavrin {

std::string WindowsErrorText(unsigned long code) {
    wchar_t *text = nullptr;
    // The system allocates the buffer and stores its address in `text`, hence the cast and the
    // LocalFree below. Inserts such as %1 stay as written, since no arguments are passed.
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::u16string message;
    if (n > 0 && text)
        message.assign(reinterpret_cast<const char16_t *>(text), n);
    LocalFree(text);
    // The closing full stop goes too: "Access is denied.\r\n" becomes "Access is denied".
    while (!message.empty() && (message.back() == u'\n' || message.back() == u'\r' ||
                                message.back() == u' ' || message.back() == u'.'))
        message.pop_back();
    if (message.empty())
        return "error " + std::to_string(code);
    return utf16ToUtf8(message);
}

} // namespace tavrin
