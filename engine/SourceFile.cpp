// Line-by-line reading of the file list's text files.
#include "SourceFile.h"

#include "TextCodec.h"

#include <QFileInfo>

namespace tavrin {

namespace {
constexpr char ctrlZ = 0x1A;
}

SrcFileReader::SrcFileReader(int bufferSize) : buffer_(qMax(1, bufferSize), Qt::Uninitialized) {}

bool SrcFileReader::open(const QString &path) {
    close();
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    file_.setFileName(path);
    return file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void SrcFileReader::close() {
    if (file_.isOpen())
        file_.close();
    begin_ = end_ = 0;
    exhausted_ = false;
    bytesRead_ = 0;
}

bool SrcFileReader::fill() {
    begin_ = end_ = 0;
    if (exhausted_ || !file_.isOpen())
        return false;
    const qint64 n = file_.read(buffer_.data(), buffer_.size());
    if (n <= 0) {
        // The end, or an error: either way this file has nothing more to show.
        exhausted_ = true;
        return false;
    }
    end_ = int(n);
    bytesRead_ += n;
    return true;
}

bool SrcFileReader::atEnd() {
    if (begin_ == end_ && !fill())
        return true;
    return buffer_[begin_] == ctrlZ;
}

QString SrcFileReader::readLine() {
    QByteArray line;
    qint64 consumed = 0;
    while (consumed < MaxLineBytes) {
        if (begin_ == end_ && !fill())
            break;
        const char *data = buffer_.constData();
        int i = begin_;
        const int stop = int(qMin<qint64>(end_, begin_ + (MaxLineBytes - consumed)));
        while (i < stop && data[i] != '\n' && data[i] != '\r' && data[i] != ctrlZ)
            ++i;
        line.append(data + begin_, i - begin_);
        consumed += i - begin_;
        begin_ = i;
        if (i == stop)
            continue;
        if (data[i] == ctrlZ)
            break;
        ++begin_;
        ++consumed;
        if (data[i] == '\n')
            break;
        // A CR is dropped; when an LF follows, that LF ends the line.
    }
    return DecodeAnsi(line);
}

} // namespace tavrin
