// Text encodings of the settings and list files. Linux has no ANSI code page;
// ours stands in for it: bytes that are valid UTF-8 decode as UTF-8, anything
// else as code page 932 (glibc iconv "CP932"). We write code page 932.
// Pure functions from bytes to text and back.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringConverter>

#include <optional>

namespace tavrin {

// Decodes bytes without a byte-order mark: valid UTF-8 as UTF-8, else CP932.
QString DecodeAnsi(const QByteArray &bytes);

// Code page 932 where the bytes are valid, and each byte that is not as the
// Latin-1 character of its value, so that no byte is lost.
QString DecodeCp932KeepingBytes(const QByteArray &bytes);

// True when every byte is part of a valid UTF-8 sequence.
bool IsValidUtf8(QByteArrayView bytes);

// Encodes in code page 932. Returns false (and leaves `out` unspecified) when
// some character has no CP932 form.
bool EncodeAnsi(const QString &text, QByteArray &out);

// The UTF-16 code units of `text`, little- or big-endian, without a mark.
QByteArray EncodeUtf16(QStringView text, bool bigEndian);

// A byte-order mark at the start of a file: the encoding it names (UTF-8,
// UTF-16LE or UTF-16BE) and its length in bytes.
struct ByteOrderMark {
    QStringConverter::Encoding encoding;
    qsizetype length;
};
// The mark `bytes` start with, if any. FF FE 00 00 is UTF-16LE too: these
// files are never UTF-32.
std::optional<ByteOrderMark> DetectMark(QByteArrayView bytes);

// Looks at the first bytes: FF FE is UTF-16LE, FE FF UTF-16BE, EF BB BF UTF-8;
// the mark is dropped. Without a mark, DecodeAnsi.
QString DecodeWithMark(const QByteArray &bytes);

} // namespace tavrin
