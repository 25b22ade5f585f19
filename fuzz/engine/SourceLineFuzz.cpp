// The file-list source reader against a plain model of its rules: lines end
// at LF, every CR is dropped, a Ctrl-Z ends the file, and each line is
// decoded as a whole. The first byte picks the reader's buffer size (1 to
// 64), so lines and CR LF pairs fall across buffer ends.
#include "SourceFile.h"
#include "TextCodec.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

QList<QByteArray> modelLines(const QByteArray &text) {
    QList<QByteArray> lines;
    qsizetype at = 0;
    while (at < text.size() && text[at] != '\x1A') {
        QByteArray line;
        while (at < text.size() && text[at] != '\n' && text[at] != '\x1A') {
            if (text[at] != '\r')
                line.append(text[at]);
            ++at;
        }
        if (at < text.size() && text[at] == '\n')
            ++at;
        lines.append(line);
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    static std::unique_ptr<QTemporaryFile> file = [] {
        auto f = std::make_unique<QTemporaryFile>();
        if (!f->open())
            __builtin_trap();
        return f;
    }();
    const QByteArray text(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    file->resize(0);
    file->seek(0);
    if (file->write(text) != text.size() || !file->flush())
        __builtin_trap();

    tavrin::SrcFileReader reader(1 + data[0] % 64);
    if (!reader.open(file->fileName()))
        __builtin_trap();
    const QList<QByteArray> expected = modelLines(text);
    qsizetype n = 0;
    while (!reader.atEnd()) {
        if (n >= expected.size())
            __builtin_trap(); // more lines than the model
        if (reader.readLine() != tavrin::DecodeAnsi(expected[n]))
            __builtin_trap();
        ++n;
    }
    if (n != expected.size())
        __builtin_trap(); // fewer lines than the model
    return 0;
}
