// The settings file's content as a value: bytes in, lookups and edits, bytes
// out, with no file and no global state. Reading follows the Windows profile
// functions (names without regard to case, blanks trimmed, quotes dropped);
// an edit replaces or adds one line and keeps the bytes of every other line
// exactly as they were, whatever they hold. New text goes into the file's own
// encoding; only when that cannot hold it does the whole file become UTF-16LE
// with its mark, each other line keeping its text.
#pragma once

#include "SettingsKeys.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrin {

// The platform's string-to-integer rule: leading blanks, optional sign, then
// "$"/"x"/"0x" hexadecimal or decimal digits; the whole text must be used and
// the value must fit in 32 bits (eight hex digits give the full bit pattern).
bool StrToIntChecked(std::u16string_view text, std::int32_t &value);

// ReadInteger's conversion of a stored value: "0x"/"0X" with at least three
// characters becomes "$", then StrToIntChecked; any failure gives `def`.
std::int32_t IniTextToInt(std::u16string_view text, std::int32_t def);

// Section and key names compare as equal without regard to case, by Unicode
// simple case folding (the Turkish dotted and dotless I stay apart).
bool SameIniName(std::u16string_view a, std::u16string_view b);

class IniDocument {
public:
    enum class Encoding {
        Ansi,    // no mark: UTF-8 when every byte is valid UTF-8, else code page 932
        Utf8,    // EF BB BF
        Utf16Le, // FF FE
        Utf16Be, // FE FF
    };

    IniDocument() = default; // an empty (or missing) file
    explicit IniDocument(std::string bytes);

    const std::string &bytes() const { return bytes_; }
    Encoding encoding() const { return encoding_; }

    // The value as stored (quotes dropped, at most 2047 characters), or
    // nothing when the key is absent. A key with an empty value is present.
    std::optional<std::u16string> value(std::u16string_view section,
                                        std::u16string_view ident) const;
    std::u16string readString(std::u16string_view section, std::u16string_view ident,
                              std::u16string_view def) const;
    std::int32_t readInteger(std::u16string_view section, std::u16string_view ident,
                             std::int32_t def) const;

    // Replaces the key's value, or adds the key at the end of its section, or
    // the section at the end of the file. False (and nothing changed) when
    // the value holds a line break, which a line cannot store.
    bool setValue(std::u16string_view section, std::u16string_view ident,
                  std::u16string_view value);
    bool setValue(const SettingKey &key, std::u16string_view value) {
        return setValue(key.section, key.ident, value);
    }

    // Every (section, key) in the file's order, the first of duplicates only
    // as `value` would find it; keys before the first section are skipped.
    std::vector<std::pair<std::u16string, std::u16string>> keys() const;

private:
    struct Line {
        std::size_t byteStart = 0, byteLength = 0; // body and break
        std::size_t textStart = 0, textLength = 0; // body only
        std::size_t breakLength = 0;               // in text units
    };
    struct Location {
        std::ptrdiff_t sectionLine = -1; // the first header of the section
        std::ptrdiff_t keyLine = -1;     // the first line of the key in it
        std::ptrdiff_t lastContent = -1; // the section's last line that is not blank
    };

    void parse();
    Location locate(std::u16string_view section, std::u16string_view ident) const;
    std::u16string_view lineText(const Line &l) const {
        return std::u16string_view(text_).substr(l.textStart, l.textLength);
    }
    // Bytes of `text` in this file's encoding, or nothing when it cannot hold it.
    std::optional<std::string> encodeInFile(std::u16string_view text) const;
    void replaceRange(std::size_t byteStart, std::size_t byteLength, std::size_t textStart,
                      std::size_t textLength, std::u16string_view text);
    void convertToUtf16Le(std::size_t byteStart, std::size_t textStart, std::size_t textLength,
                          std::u16string_view text);

    std::string bytes_;
    std::u16string text_; // decoded, mark dropped
    std::size_t markLength_ = 0;
    Encoding encoding_ = Encoding::Ansi;
    std::vector<Line> lines_;
};

} // namespace tavrin
