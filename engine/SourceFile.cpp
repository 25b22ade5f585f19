// Line-by-line reading of the file list's text files.
#include "SourceFile.h"

#include <algorithm>
#include <cstring>

namespace tavrin {

namespace {
constexpr char16_t ctrlZ = 0x1A;
constexpr char16_t cr = u'\r';
constexpr char16_t lf = u'\n';

// Up to `size` bytes from the file's current place, fewer only at its end or
// at an error.
std::string readUpTo(InputFile &file, std::size_t size) {
    std::string bytes(size, '\0');
    std::size_t have = 0;
    while (have < size) {
        const std::int64_t n = file.read(bytes.data() + have, size - have);
        if (n <= 0)
            break;
        have += std::size_t(n);
    }
    bytes.resize(have);
    return bytes;
}
} // namespace

SrcFileReader::SrcFileReader(int bufferSize)
    : buffer_(std::size_t(std::max(1, bufferSize)), '\0') {}

SrcFileReader::~SrcFileReader() {
    close();
}

bool SrcFileReader::open(const std::filesystem::path &path) {
    close();
    if (!file_.open(path))
        return false;
    const std::string head = readUpTo(file_, std::size_t(EncodingWindow));
    const DetectedEncoding found = DetectEncoding(head, file_.size() > std::int64_t(head.size()));
    encoding_ = found.encoding;
    unit_ = encoding_ == TextEncoding::Utf16LE || encoding_ == TextEncoding::Utf16BE ? 2 : 1;
    if (buffer_.size() < std::size_t(unit_))
        buffer_.resize(std::size_t(unit_));
    // Lines are read from just after the mark; a file that cannot go back
    // there has nothing to show.
    if (!file_.seek(found.markBytes))
        exhausted_ = true;
    return true;
}

void SrcFileReader::close() {
    file_.close();
    begin_ = end_ = 0;
    exhausted_ = false;
    bytesRead_ = 0;
    encoding_ = TextEncoding::Ansi;
    unit_ = 1;
}

// Keeps the bytes not yet used (part of a UTF-16 unit at most) at the start
// of the buffer and reads more after them.
bool SrcFileReader::fill() {
    const int left = end_ - begin_;
    if (left > 0 && begin_ > 0)
        std::memmove(buffer_.data(), buffer_.data() + begin_, std::size_t(left));
    begin_ = 0;
    end_ = left;
    if (exhausted_ || !file_.isOpen())
        return false;
    const std::int64_t n = file_.read(buffer_.data() + left, buffer_.size() - std::size_t(left));
    if (n <= 0) {
        // The end, or an error: either way this file has nothing more to show.
        exhausted_ = true;
        return false;
    }
    end_ += int(n);
    bytesRead_ += n;
    return true;
}

char16_t SrcFileReader::unitAt(int i) const {
    const auto *data = reinterpret_cast<const unsigned char *>(buffer_.data());
    if (encoding_ == TextEncoding::Utf16LE)
        return char16_t(data[i] | data[i + 1] << 8);
    if (encoding_ == TextEncoding::Utf16BE)
        return char16_t(data[i] << 8 | data[i + 1]);
    return data[i];
}

bool SrcFileReader::atEnd() {
    while (end_ - begin_ < unit_)
        if (!fill())
            return true;
    return unitAt(begin_) == ctrlZ;
}

std::u16string SrcFileReader::readLine() {
    std::string line;
    std::int64_t consumed = 0;
    while (consumed < MaxLineBytes) {
        if (end_ - begin_ < unit_ && !fill())
            break;
        // Whole units only, and no more than the line may still take.
        std::int64_t room = std::min<std::int64_t>(end_ - begin_, MaxLineBytes - consumed);
        room -= room % unit_;
        const int stop = begin_ + int(room);
        int i = begin_;
        char16_t unit = 0;
        while (i < stop) {
            unit = unitAt(i);
            if (unit == lf || unit == cr || unit == ctrlZ)
                break;
            i += unit_;
        }
        line.append(buffer_.data() + begin_, std::size_t(i - begin_));
        consumed += i - begin_;
        begin_ = i;
        if (i == stop)
            continue;
        if (unit == ctrlZ)
            break;
        begin_ += unit_;
        consumed += unit_;
        if (unit == lf)
            break;
        // A CR is dropped; when an LF follows, that LF ends the line.
    }
    return DecodeAs(encoding_, line);
}

} // namespace tavrin
