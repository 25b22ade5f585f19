// Checks a shared library's ELF headers against the size of its file before
// the dynamic loader sees it. The loader maps the library's segments where
// its headers say, and a file cut short is mapped past its end: the process
// dies by SIGBUS as soon as the loader touches those pages. A file that is
// not a library for this program is told in words here too.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

// Why the file cannot be loaded as a shared library of this program (its
// class, byte order and processor), as a phrase ("it is damaged: ..."), or
// nothing when its headers and segments lie inside the file. `head` holds
// the file's first bytes, at least up to the end of its program headers;
// `fileSize` is the size of the whole file.
std::optional<std::string> SharedLibraryProblem(std::string_view head, std::uint64_t fileSize);

// The same for the file at `path`, read through a descriptor of its own;
// also refuses what is not a regular file.
std::optional<std::string> SharedLibraryFileProblem(const std::filesystem::path &path);

} // namespace tavrin
