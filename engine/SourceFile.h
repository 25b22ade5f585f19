// The text file of the file-list source (SrcFile), read one line per call
// through a small buffer, so that drawing a line never reads much more of the
// file than that line. A line ends at LF or CR LF; every CR is dropped; a
// Ctrl-Z ends its line and is left in place, so the next test for the end
// finds it at the start of a line and the file ends there. The encoding is
// decided once, when the file is opened, from its first 64 KiB
// (DetectEncoding: a byte-order mark, else UTF-8 when valid, else code page
// 932), and every line is decoded in it; in UTF-16 the line ends and Ctrl-Z
// are 16-bit units. A read error counts as the end of the file.
#pragma once

#include "InputFile.h"
#include "TextCodec.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace tavrin {

class SrcFileReader {
public:
    // Bytes asked of the system per read.
    static constexpr int DefaultBufferSize = 4096;
    // A line longer than this many bytes is handed out in parts of this size,
    // so that a file without line ends (or an endless one) cannot hold a tick
    // for long or fill the memory.
    static constexpr std::int64_t MaxLineBytes = std::int64_t(1) << 20;
    // How much of the file's start decides its encoding.
    static constexpr std::int64_t EncodingWindow = std::int64_t(64) * 1024;

    explicit SrcFileReader(int bufferSize = DefaultBufferSize);
    ~SrcFileReader();
    SrcFileReader(const SrcFileReader &) = delete;
    SrcFileReader &operator=(const SrcFileReader &) = delete;

    // Opens a regular file for reading and decides its encoding; false when
    // it cannot be opened. Other kinds (directories, devices, pipes) are
    // refused: reading them could block or never end.
    bool open(const std::filesystem::path &path);
    void close();
    bool isOpen() const { return file_.isOpen(); }

    // True at the end of the file, before a Ctrl-Z, after a read error, and
    // when no file is open.
    bool atEnd();
    // The next line without its line end; empty at the end of the file.
    std::u16string readLine();

    // Bytes read for lines so far (the look at the file's start when it is
    // opened is not counted).
    std::int64_t bytesRead() const { return bytesRead_; }

private:
    bool fill();
    char16_t unitAt(int i) const;

    InputFile file_;
    std::string buffer_;
    int begin_ = 0;
    int end_ = 0;
    bool exhausted_ = false;
    std::int64_t bytesRead_ = 0;
    TextEncoding encoding_ = TextEncoding::Ansi;
    int unit_ = 1; // bytes per code unit: 2 in UTF-16
};

} // namespace tavrin
