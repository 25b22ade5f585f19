// Writing and strictly reading the save journal's text (see SaveJournal.h).
#include "SaveJournal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

namespace tavrin {

namespace {

// Format 1's first line is complete as it stands. Format 2's constant ends in a space because the
// entry count, the body length and the checksum follow it on the same line.
constexpr std::string_view kFormat1 = "tavrin-save 1\n";
constexpr std::string_view kFormat2 = "tavrin-save 2 ";
constexpr std::string_view kTrailer = "end\n";
// This stem holds no settings file's name, so namedAfter cannot match it and IsSaveLeftover tests
// it apart.
constexpr std::string_view kJournalTempStem = ".tavrin-save.journal.new-";
constexpr std::size_t kMaxSuffix = 16;

// Entry i is byte i put through eight steps of the reflected CRC-32 polynomial, low bit first.
// Crc32 can then take a whole byte per lookup instead of looping over its bits.
constexpr std::array<std::uint32_t, 256> crcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

// Tab, newline, space and "%" are all outside this set, so an encoded name can never hold the
// characters that part fields and lines.
bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

std::string percentEncoded(std::string_view s) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : s) {
        // Where char is signed, a byte from 0x80 up would be negative, and its shifted value would
        // index before the start of hex.
        const auto c = static_cast<unsigned char>(ch);
        if (unreserved(c)) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Lower-case digits give -1 because percentEncoded writes upper case only, so "%2f" is refused
// while "%2F" is read.
int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Only the encoding percentEncoded writes: any other spelling of the same
// bytes is not ours.
std::optional<std::string> percentDecoded(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c != '%') {
            if (!unreserved(c))
                return std::nullopt;
            out += s[i];
            continue;
        }
        // Both digits must be there: "%2F" at i = 0 has size 3 and passes, "%2" has size 2 and
        // fails.
        if (i + 2 >= s.size())
            return std::nullopt;
        const int hi = hexDigit(s[i + 1]);
        const int lo = hexDigit(s[i + 2]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        const auto byte = static_cast<unsigned char>(hi * 16 + lo);
        // A byte that needs no escape must not have one: "%41" is "A" and is refused, "%2F" gives
        // 2 * 16 + 15 = 47, a slash, and is kept.
        if (unreserved(byte))
            return std::nullopt;
        out += static_cast<char>(byte);
        i += 2;
    }
    return out;
}

// Empty parts are kept, so n separators give n + 1 parts and an empty text gives one empty part.
// The parts are views into the caller's text and must not outlive it.
std::vector<std::string_view> split(std::string_view s, char by) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = s.find(by);
        parts.push_back(s.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        s.remove_prefix(at + 1);
    }
}

bool isScopeName(std::string_view name, const JournalScope &scope) {
    return std::find(scope.names.begin(), scope.names.end(), name) != scope.names.end();
}

// The length 2 is given because the literal holds a NUL, at which a plain C string would end and
// leave only the slash to be looked for.
bool plainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

// `file` is ".tavrin-save.<name><kind><suffix>" for one of the scope's names.
bool namedAfter(std::string_view file, std::string_view name, std::string_view kind) {
    if (!file.starts_with(kSaveFilePrefix))
        return false;
    file.remove_prefix(kSaveFilePrefix.size());
    if (!file.starts_with(name))
        return false;
    file.remove_prefix(name.size());
    if (!file.starts_with(kind))
        return false;
    file.remove_prefix(kind.size());
    // What is left must be a suffix of 1 to 16 digits or lower-case letters. A longer name that
    // merely begins like one of ours, such as one with a further dot, is not matched.
    return !file.empty() && file.size() <= kMaxSuffix &&
           std::all_of(file.begin(), file.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
}

bool anyNamedAfter(std::string_view file, const JournalScope &scope, std::string_view kind) {
    return std::any_of(scope.names.begin(), scope.names.end(),
                       [&](const std::string &name) { return namedAfter(file, name, kind); });
}

// The checks both formats share, on entries already decoded to names.
std::string scopeProblem(const std::vector<JournalEntry> &entries, const JournalScope &scope) {
    if (entries.empty())
        return "it records no file";
    std::vector<std::string_view> seen;
    for (const JournalEntry &e : entries) {
        if (!plainName(e.name) || !isScopeName(e.name, scope))
            return "it names a file that is not one of the settings files";
        if (std::find(seen.begin(), seen.end(), e.name) != seen.end())
            return "it names a file twice";
        seen.push_back(e.name);
        // A Created file has no old contents to keep and an InPlace file has no temporary. A
        // Replaced file needs both names. A name the kind has no use for must be empty, or the
        // journal is refused.
        const bool wantsTemp = e.kind != JournalEntry::InPlace;
        const bool wantsKept = e.kind != JournalEntry::Created;
        if (wantsTemp ? !namedAfter(e.temp, e.name, ".new-") : !e.temp.empty())
            return "it names a temporary that is not the file's own";
        if (wantsKept ? !namedAfter(e.kept, e.name, ".old-") : !e.kept.empty())
            return "it names a kept copy that is not the file's own";
    }
    return {};
}

// One entry line's fields; `nameOf` maps a decoded field to the name it
// stands for (format 1: a path in the folder), nullopt when it is not one.
template <typename NameOf>
std::optional<JournalEntry> parseEntry(std::string_view line, const NameOf &nameOf,
                                       std::string &problem) {
    const std::vector<std::string_view> fields = split(line, '\t');
    // The reason is set ahead of the checks so that each early return carries it. It changes once
    // the fields are decoded and is cleared on success.
    problem = "an entry is not written as a save writes it";
    // The tests run left to right: the field count and the length of the first field must hold
    // before its one letter is read.
    if (fields.size() != 4 || fields[0].size() != 1 ||
        std::string_view("RCI").find(fields[0][0]) == std::string_view::npos)
        return std::nullopt;
    JournalEntry e;
    e.kind = JournalEntry::Kind(fields[0][0]);
    // The same order in which JournalText writes the fields.
    std::string *to[] = {&e.name, &e.temp, &e.kept};
    std::optional<std::string> decoded[3];
    for (std::size_t f = 0; f < 3; ++f) {
        decoded[f] = percentDecoded(fields[f + 1]);
        if (!decoded[f])
            return std::nullopt;
    }
    problem = "it names a file outside the settings folder";
    for (std::size_t f = 0; f < 3; ++f) {
        // An empty field stays an empty name here. Whether the entry's kind allows that is decided
        // later by scopeProblem.
        if (decoded[f]->empty())
            continue;
        const std::optional<std::string> name = nameOf(*decoded[f]);
        if (!name)
            return std::nullopt;
        *to[f] = *name;
    }
    problem.clear();
    return e;
}

// A refused journal has no entries at all, even when some lines were already read, so a caller
// cannot act on part of one.
ParsedJournal failed(std::string problem) {
    return {{}, std::move(problem)};
}

// Takes only the spelling std::to_string gives: "0" and "40" are read, while "", "+4", "040", "4x"
// and a number too large for size_t are not.
std::optional<std::size_t> decimal(std::string_view s) {
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error != std::errc() || end != s.data() + s.size() || s.empty() ||
        (s.size() > 1 && s[0] == '0'))
        return std::nullopt;
    return value;
}

// Fills from the last digit back, so the result has 8 digits with leading zeros: 0x1A becomes
// "0000001a".
std::string hex8(std::uint32_t v) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out(8, '0');
    for (int i = 7; i >= 0; --i, v >>= 4)
        out[std::size_t(i)] = hex[v & 15];
    return out;
}

// Checks from the outside in: the header's shape, the exact length, the checksum, and only then
// the entries. Damage is thus reported as damage and not as an odd entry.
ParsedJournal parseFormat2(std::string_view text, const JournalScope &scope) {
    const std::size_t eol = text.find('\n');
    if (eol == std::string_view::npos)
        return failed("it is cut short");
    const std::vector<std::string_view> header = split(text.substr(0, eol), ' ');
    if (header.size() != 5)
        return failed("its first line is not a journal's");
    const std::optional<std::size_t> count = decimal(header[2]);
    const std::optional<std::size_t> length = decimal(header[3]);
    if (!count || !length || header[4].size() != 8)
        return failed("its first line is not a journal's");
    std::string_view rest = text.substr(eol + 1);
    // The size must match exactly, so added bytes are refused as well as missing ones. A length so
    // large that the sum wraps round gives a sum below the trailer's 4 bytes, and the ends_with
    // test then fails.
    if (rest.size() != *length + kTrailer.size() || !rest.ends_with(kTrailer))
        return failed(rest.size() < *length + kTrailer.size() ? "it is cut short"
                                                              : "it does not end where it says");
    const std::string_view body = rest.substr(0, *length);
    if (hex8(Crc32(body)) != header[4])
        return failed("its checksum does not match");
    // This also catches an empty body, for which body.size() - 1 below would wrap round.
    if (!body.ends_with('\n'))
        return failed("it records no file");
    // The last newline is cut off first, otherwise split would add an empty line after the final
    // entry.
    const std::vector<std::string_view> lines = split(body.substr(0, body.size() - 1), '\n');
    if (lines.size() != *count)
        return failed("it does not hold the entries it says");
    ParsedJournal parsed;
    for (const std::string_view line : lines) {
        std::string problem;
        const auto entry = parseEntry(
            line,
            [](const std::string &name) {
                return plainName(name) ? std::optional<std::string>(name) : std::nullopt;
            },
            problem);
        if (!entry)
            return failed(std::move(problem));
        parsed.entries.push_back(*entry);
    }
    if (std::string problem = scopeProblem(parsed.entries, scope); !problem.empty())
        return failed(std::move(problem));
    return parsed;
}

ParsedJournal parseFormat1(std::string_view text, const JournalScope &scope) {
    // The newline before "end" closes the last entry or the header. A journal without entries
    // passes here, leaves an empty body and is refused below.
    if (!text.ends_with(std::string_view("\nend\n")))
        return failed("it is cut short");
    std::string_view body = text.substr(kFormat1.size());
    body.remove_suffix(kTrailer.size());
    if (body.empty() || !body.ends_with('\n'))
        return failed("it records no file");
    // Each path is the folder, one slash and a plain name.
    const std::string folder = scope.folder.ends_with('/') ? scope.folder : scope.folder + '/';
    // Strips the folder from a path and wants a plain name left, so a path into a subfolder, or
    // one with a doubled slash, is refused.
    const auto inFolder = [&](const std::string &path) -> std::optional<std::string> {
        if (!path.starts_with(folder))
            return std::nullopt;
        std::string name = path.substr(folder.size());
        return plainName(name) ? std::optional<std::string>(std::move(name)) : std::nullopt;
    };
    ParsedJournal parsed;
    for (const std::string_view line : split(body.substr(0, body.size() - 1), '\n')) {
        std::string problem;
        const auto entry = parseEntry(line, inFolder, problem);
        if (!entry)
            return failed(std::move(problem));
        parsed.entries.push_back(*entry);
    }
    if (std::string problem = scopeProblem(parsed.entries, scope); !problem.empty())
        return failed(std::move(problem));
    return parsed;
}

} // namespace

// The common CRC-32, with all bits inverted at the start and at the end: "123456789" gives
// 0xCBF43926 and empty input gives 0.
std::uint32_t Crc32(std::string_view bytes) {
    static constexpr std::array<std::uint32_t, 256> table = crcTable();
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char b : bytes)
        c = table[(c ^ static_cast<unsigned char>(b)) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// namedAfter takes this name apart again, so the two must change together. A suffix it does not
// accept would make the file unknown to IsSaveLeftover and its journal entry refused.
std::string TemporaryName(std::string_view name, std::string_view suffix) {
    return std::string(kSaveFilePrefix) + std::string(name) + ".new-" + std::string(suffix);
}

std::string KeptName(std::string_view name, std::string_view suffix) {
    return std::string(kSaveFilePrefix) + std::string(name) + ".old-" + std::string(suffix);
}

bool IsSaveLeftover(std::string_view file, const JournalScope &scope) {
    if (file.starts_with(kJournalTempStem)) {
        file.remove_prefix(kJournalTempStem.size());
        return !file.empty() && file.size() <= kMaxSuffix;
    }
    return anyNamedAfter(file, scope, ".new-") || anyNamedAfter(file, scope, ".old-");
}

// Narrower than IsSaveLeftover: temporaries with new bytes and unplaced journals are not kept
// copies.
bool IsKeptCopy(std::string_view file, const JournalScope &scope) {
    return anyNamedAfter(file, scope, ".old-");
}

// The body is built first because the header states its size and checksum. One Created entry for
// "tavrin.T" with the suffix "7" is "C", the name, a 27-byte temporary name and an empty kept
// name, 40 bytes with its tabs and newline, so the header reads "tavrin-save 2 1 40 " and the
// checksum.
std::string JournalText(const std::vector<JournalEntry> &entries) {
    std::string body;
    for (const JournalEntry &e : entries) {
        // The kind's value is itself the letter written, which parseEntry casts back. An empty
        // name still gets its tab, so a line has four fields whatever its kind.
        body += char(e.kind);
        for (const std::string *s : {&e.name, &e.temp, &e.kept})
            body += '\t' + percentEncoded(*s);
        body += '\n';
    }
    return std::string(kFormat2) + std::to_string(entries.size()) + ' ' +
           std::to_string(body.size()) + ' ' + hex8(Crc32(body)) + '\n' + body +
           std::string(kTrailer);
}

ParsedJournal ParseJournal(std::string_view text, const JournalScope &scope) {
    if (text.empty())
        return failed("it is empty");
    if (text.size() > kMaxJournalBytes)
        return failed("it is larger than any journal");
    if (text.find('\0') != std::string_view::npos)
        return failed("it holds NUL bytes");
    if (text.starts_with(kFormat2))
        return parseFormat2(text, scope);
    if (text.starts_with(kFormat1))
        return parseFormat1(text, scope);
    // The test is turned round on purpose: a text such as "tavrin-sa" is the beginning of a
    // header, so it counts as cut short and not as foreign.
    return failed(std::string(kFormat2).starts_with(text) ? "it is cut short"
                                                          : "its first line is not a journal's");
}

} // namespace tavrin
