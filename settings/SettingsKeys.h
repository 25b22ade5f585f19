// The one table of the settings file: every section and key with its value
// type and its default. The settings model (SettingsModel) reads and writes
// every key through it, so a new key is one row here. The keys marked
// readerDefault take their default from elsewhere: the font face and size
// from the font at hand, "StrikeOut" from "UnderLine". The dialog's "Bold"
// also defaults to its font's (see LoadSettings).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tavrin {

enum class SettingType {
    Flag,    // exactly 1 is on; written as 1 or 0
    Integer, // a signed 32-bit number
    Colour,  // a 0x00BBGGRR value, written as a signed decimal number
    Text,    // a string of at most 2047 characters
};

// The keys in the order the writer writes them (and a new file holds them).
enum class SettingId {
    SW,
    Type,
    Color,
    Size,
    Name,
    Bold,
    Italic,
    UnderLine,
    StrikeOut,
    Tab,
    Step,
    Interval,
    BackColor,
    Smooth,
};

struct SettingKey {
    SettingId id;
    std::u16string_view section;
    std::u16string_view ident;
    SettingType type;
    // The shared default; ignored for the keys marked readerDefault.
    std::int32_t defaultValue;
    // True when each reader passes a default of its own (see above).
    bool readerDefault;
};

inline constexpr std::array<SettingKey, 14> SettingKeys = {{
    {SettingId::SW, u"Sound", u"SW", SettingType::Flag, 0, false},
    {SettingId::Type, u"Source", u"Type", SettingType::Integer, 1, false},
    {SettingId::Color, u"Font", u"Color", SettingType::Colour, 16777215, false},
    {SettingId::Size, u"Font", u"Size", SettingType::Integer, 0, true},
    {SettingId::Name, u"Font", u"Name", SettingType::Text, 0, true},
    {SettingId::Bold, u"Font", u"Bold", SettingType::Flag, 0, false},
    {SettingId::Italic, u"Font", u"Italic", SettingType::Flag, 0, false},
    {SettingId::UnderLine, u"Font", u"UnderLine", SettingType::Flag, 0, false},
    {SettingId::StrikeOut, u"Font", u"StrikeOut", SettingType::Flag, 0, true},
    {SettingId::Tab, u"Etc", u"Tab", SettingType::Integer, 8, false},
    {SettingId::Step, u"Etc", u"Step", SettingType::Integer, 0, false},
    {SettingId::Interval, u"Etc", u"Interval", SettingType::Integer, 1000, false},
    {SettingId::BackColor, u"Etc", u"BackColor", SettingType::Colour, 0, false},
    {SettingId::Smooth, u"Etc", u"Smooth", SettingType::Flag, 0, false},
}};

constexpr const SettingKey &settingKey(SettingId id) {
    return SettingKeys[static_cast<std::size_t>(id)];
}

// The table is indexed by its ids.
static_assert([] {
    for (std::size_t i = 0; i < SettingKeys.size(); ++i)
        if (static_cast<std::size_t>(SettingKeys[i].id) != i)
            return false;
    return true;
}());

} // namespace tavrin
