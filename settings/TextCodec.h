// Text encodings of the settings and list files. Bytes that are valid UTF-8
// decode as UTF-8, anything else in the ANSI code page: the system's on
// Windows, code page 932 on Linux, which has none. We write that code page.
// Pure functions from bytes to text and back.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

// Decodes bytes without a byte-order mark: valid UTF-8 as UTF-8, else CP932.
std::u16string DecodeAnsi(std::string_view bytes);

// Code page 932 where the bytes are valid, and each byte that is not as the
// Latin-1 character of its value, so that no byte is lost.
std::u16string DecodeCp932KeepingBytes(std::string_view bytes);

// True when every byte is part of a valid UTF-8 sequence.
bool IsValidUtf8(std::string_view bytes);

// Encodes in code page 932. Returns false (and leaves `out` unspecified) when
// some character has no CP932 form.
bool EncodeAnsi(std::u16string_view text, std::string &out);

// The UTF-16 code units of `text`, little- or big-endian, without a mark.
std::string EncodeUtf16(std::u16string_view text, bool bigEndian);

// UTF-8 without a mark; half of a surrogate pair alone becomes "?".
std::string EncodeUtf8(std::u16string_view text);

// The encodings a file can be read in; Ansi is code page 932.
enum class TextEncoding { Ansi, Utf8, Utf16LE, Utf16BE };

// A byte-order mark at the start of a file: the encoding it names (UTF-8,
// UTF-16LE or UTF-16BE) and its length in bytes.
struct ByteOrderMark {
    TextEncoding encoding;
    std::size_t length;
};
// The mark `bytes` start with, if any. FF FE 00 00 is UTF-16LE too: these
// files are never UTF-32.
std::optional<ByteOrderMark> DetectMark(std::string_view bytes);

struct DetectedEncoding {
    TextEncoding encoding = TextEncoding::Ansi;
    int markBytes = 0; // the byte-order mark's length; 0 without one
};

// The encoding of a whole file, from its first bytes `head`: FF FE is
// UTF-16LE, FE FF UTF-16BE, EF BB BF UTF-8; without a mark, UTF-8 when the
// bytes are valid UTF-8, else code page 932. `more` says that the file goes
// on after `head`: a UTF-8 sequence cut by the end of `head` is then valid.
DetectedEncoding DetectEncoding(std::string_view head, bool more = false);

// Decodes `bytes`, without a mark, in `encoding`; what is not valid in it
// becomes U+FFFD.
std::u16string DecodeAs(TextEncoding encoding, std::string_view bytes);

// Decodes a whole file's bytes as DetectEncoding finds them; the mark is
// dropped.
std::u16string DecodeWithMark(std::string_view bytes);

} // namespace tavrin
