// The file-list source reader against a plain model of its rules: the file's
// first 64 KiB decide its encoding, lines end at LF, every CR is dropped, a
// Ctrl-Z ends the file (all three are 16-bit units in UTF-16, where an odd
// last byte is dropped), and each line is decoded in the file's encoding.
// The first byte picks the reader's buffer size (1 to 64), so lines, CR LF
// pairs and UTF-16 units fall across buffer ends.
#include "QtConvert.h"
#include "SourceFile.h"
#include "TextCodec.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace {

constexpr qsizetype Window = 64 * 1024;

QList<QString> modelLines(const QByteArray &text) {
    const tavrin::DetectedEncoding found = tavrin::DetectEncoding(
        std::string_view(text.constData(), std::size_t(qMin(text.size(), Window))),
        text.size() > Window);
    const bool le = found.encoding == tavrin::TextEncoding::Utf16LE;
    const bool be = found.encoding == tavrin::TextEncoding::Utf16BE;
    const qsizetype unit = le || be ? 2 : 1;
    // The code units after the mark, each with its bytes.
    QList<std::pair<char16_t, QByteArray>> units;
    for (qsizetype at = found.markBytes; at + unit <= text.size(); at += unit) {
        const auto b0 = uchar(text[at]), b1 = unit == 2 ? uchar(text[at + 1]) : uchar(0);
        const char16_t u = le ? char16_t(b0 | b1 << 8) : be ? char16_t(b0 << 8 | b1) : b0;
        units.append({u, text.mid(at, unit)});
    }
    QList<QString> lines;
    qsizetype at = 0;
    while (at < units.size() && units[at].first != 0x1A) {
        QByteArray line;
        while (at < units.size() && units[at].first != u'\n' && units[at].first != 0x1A) {
            if (units[at].first != u'\r')
                line.append(units[at].second);
            ++at;
        }
        if (at < units.size() && units[at].first == u'\n')
            ++at;
        const std::u16string decoded = tavrin::DecodeAs(
            found.encoding, std::string_view(line.constData(), std::size_t(line.size())));
        lines.append(
            QString(reinterpret_cast<const QChar *>(decoded.data()), qsizetype(decoded.size())));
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
    if (!reader.open(tavrin::toPath(file->fileName())))
        __builtin_trap();
    const QList<QString> expected = modelLines(text);
    qsizetype n = 0;
    while (!reader.atEnd()) {
        if (n >= expected.size())
            __builtin_trap(); // more lines than the model
        if (tavrin::toQString(reader.readLine()) != expected[n])
            __builtin_trap();
        ++n;
    }
    if (n != expected.size())
        __builtin_trap(); // fewer lines than the model
    return 0;
}
