// The saver window's exit rules as plain functions: the mouse reference that
// turns any movement into a close, the close query with its saver-password
// path (used where the version query reports the 9x family).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrin {

class OsServices;

// `m_ixStart`, `m_iyStart`: the first position seen, -1 while none is recorded.
struct MouseReference {
    std::int32_t m_ixStart = -1;
    std::int32_t m_iyStart = -1;

    void clear() { m_ixStart = m_iyStart = -1; }
    // FormMouseMove's rule: the first event only records; later ones close
    // when they differ from that position by as little as one pixel.
    bool movedAway(std::int32_t x, std::int32_t y);
};

// "PASSWORD.CPL" in the system directory, with one "\" between them.
std::u16string PasswordLibraryPath(std::u16string_view systemDirectory);

// FormCloseQuery's answer (CanClose). Preview and the NT family close at once;
// otherwise the saver password is asked for when the user has switched it
// on. After a refusal the cursor is hidden again and `ref` cleared.
bool FormCloseQuery(OsServices &os, std::int32_t parentWnd, std::int32_t platformId,
                    std::uintptr_t window, MouseReference &ref);

} // namespace tavrin
