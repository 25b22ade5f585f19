// The rules behind the settings dialog's editors that need no window: the
// bounds of the numeric fields and how a field's text becomes its number, the
// extensions the sound list accepts, and the address of the help page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrin {

struct NumericBounds {
    std::int32_t lower;
    std::int32_t upper;
};

inline constexpr NumericBounds IntervalBounds{10, 10000}; // ScrollBar1's range
inline constexpr NumericBounds TabBounds{1, 360};
inline constexpr NumericBounds StepBounds{0, 100};

// The number a numeric field holds when it gets the focus. Its text is always
// a number there; should it not be one, the field's lower bound stands in.
std::int32_t numberOnEntry(std::u16string_view text, NumericBounds bounds);

// The number a numeric field takes when it loses the focus: its text read as
// a whole number, or `onEntry` when the text is none, then limited to the
// upper and after that to the lower bound.
std::int32_t numberOnExit(std::u16string_view text, std::int32_t onEntry, NumericBounds bounds);

// The extension of a path's file name from its last "." on, "." included;
// empty when the name has no ".".
std::u16string extractFileExt(std::u16string_view path);

// True for the sound files the sound list takes: ".MID" and ".WAV" in any case.
bool isSoundFile(std::u16string_view path);

// The help page on the web site `host`.
std::u16string helpUrl(std::u16string_view host);

// The file-open box's filters, as pairs of a description and a pattern.
struct FileFilter {
    std::u16string_view description;
    std::u16string_view pattern;
};
inline constexpr FileFilter TextFileFilters[] = {{u"Text files (*.txt)", u"*.TXT"},
                                                 {u"All files (*.*)", u"*.*"}};
inline constexpr FileFilter SoundFileFilters[] = {{u"Midi files (*.mid)", u"*.MID"},
                                                  {u"Wave files (*.wav)", u"*.WAV"}};

// The messages the editors give.
inline constexpr std::u16string_view NoFileMessage = u"No File.";
inline constexpr std::u16string_view HelpFailedMessage =
    u"エラー：繰り返し発生する場合作者へご連絡下さい";

} // namespace tavrin
