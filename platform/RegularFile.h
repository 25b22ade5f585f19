// Reading a file only when it is a plain file: a FIFO, a device or a folder
// at the path is refused without blocking, and a symbolic link is not
// followed. For files at fixed paths that another program could replace
// (the help page in the user's cache).
#pragma once

#include <filesystem>
#include <string>

namespace tavrin {

struct RegularFileRead {
    enum Status {
        Read,       // bytes hold the file
        Missing,    // nothing at the path
        NotRegular, // a FIFO, device, folder, socket or symbolic link
        Failed,     // reason says why
    };
    Status status = Missing;
    std::string bytes;  // the raw bytes
    std::string reason; // the system's reason, for NotRegular and Failed
};

RegularFileRead ReadRegularFile(const std::filesystem::path &path);

// The system's text for an errno value.
std::string SystemErrorText(int error);

} // namespace tavrin
