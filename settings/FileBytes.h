// Reading a settings or list file whole, with the system's reason when it
// cannot be read. The callers decide what a missing or unreadable file means.
#pragma once

#include <filesystem>
#include <string>

namespace tavrin {

struct FileBytes {
    enum Status {
        Read,    // bytes hold the file
        Missing, // nothing at the path (a dangling link included)
        Failed,  // it is there but cannot be read; reason says why
    };
    Status status = Missing;
    std::string bytes;
    std::string reason; // the system's reason, in UTF-8
};

// Follows links; a folder at the path is Failed. Never waits for a writer of
// a FIFO.
FileBytes ReadFileBytes(const std::filesystem::path &path);

} // namespace tavrin
