// A file read from its start to its end through the system's own calls. Only
// a regular file opens: a FIFO, a device or a folder put where the file was
// is refused without the open waiting on it, since reading one could block
// or never end. LinuxInputFile.cpp, Win32InputFile.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace tavrin {

class InputFile {
public:
    InputFile() = default;
    ~InputFile() { close(); }
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;

    // False when nothing is there, it is not a regular file, or it cannot be
    // read.
    bool open(const std::filesystem::path &path);
    void close();
    bool isOpen() const { return handle_ >= 0; }
    // The file's size when it was opened.
    std::int64_t size() const { return size_; }
    // Up to `size` bytes from the current place: 0 at the end, -1 on an
    // error.
    std::int64_t read(char *into, std::size_t size);
    // Moves the current place to `offset` bytes from the start.
    bool seek(std::int64_t offset);

private:
    std::intptr_t handle_ = -1;
    std::int64_t size_ = 0;
};

} // namespace tavrin
