// Line-by-line reading of the file list's text files.
#include "SourceFile.h"

#include <QFileInfo>

#include <cstring>

namespace tavrin {

namespace {
constexpr char16_t ctrlZ = 0x1A;
constexpr char16_t cr = u'\r';
constexpr char16_t lf = u'\n';
} // namespace

SrcFileReader::SrcFileReader(int bufferSize) : buffer_(qMax(1, bufferSize), Qt::Uninitialized) {}

bool SrcFileReader::open(const QString &path) {
    close();
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    file_.setFileName(path);
    if (!file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray head = file_.read(EncodingWindow);
    const DetectedEncoding found = DetectEncoding(
        std::string_view(head.constData(), std::size_t(head.size())), file_.size() > head.size());
    encoding_ = found.encoding;
    unit_ = encoding_ == TextEncoding::Utf16LE || encoding_ == TextEncoding::Utf16BE ? 2 : 1;
    if (buffer_.size() < unit_)
        buffer_.resize(unit_);
    // Lines are read from just after the mark; a file that cannot go back
    // there has nothing to show.
    if (!file_.seek(found.markBytes))
        exhausted_ = true;
    return true;
}

void SrcFileReader::close() {
    if (file_.isOpen())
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
        std::memmove(buffer_.data(), buffer_.constData() + begin_, size_t(left));
    begin_ = 0;
    end_ = left;
    if (exhausted_ || !file_.isOpen())
        return false;
    const qint64 n = file_.read(buffer_.data() + left, buffer_.size() - left);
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
    const auto *data = reinterpret_cast<const uchar *>(buffer_.constData());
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

QString SrcFileReader::readLine() {
    QByteArray line;
    qint64 consumed = 0;
    while (consumed < MaxLineBytes) {
        if (end_ - begin_ < unit_ && !fill())
            break;
        // Whole units only, and no more than the line may still take.
        qint64 room = qMin<qint64>(end_ - begin_, MaxLineBytes - consumed);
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
        line.append(buffer_.constData() + begin_, i - begin_);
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
    const std::u16string text =
        DecodeAs(encoding_, std::string_view(line.constData(), std::size_t(line.size())));
    return QString(reinterpret_cast<const QChar *>(text.data()), qsizetype(text.size()));
}

} // namespace tavrin
