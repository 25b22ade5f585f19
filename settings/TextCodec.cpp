// Code page 932 through glibc's iconv, under the name "CP932": it maps 0x5C to
// the backslash and knows the NEC and IBM extensions, which "SHIFT_JIS" and
// "SJIS" do not. UTF-8 and UTF-16 go through Qt's own decoders.
#include "TextCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

#include <cerrno>
#include <iconv.h>

namespace tavrin {

namespace {

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr const char *kUtf16Host = "UTF-16LE";
#else
constexpr const char *kUtf16Host = "UTF-16BE";
#endif
constexpr const char *kAnsiName = "CP932";
constexpr char16_t kReplacement = 0xFFFD;

class Iconv {
public:
    Iconv(const char *to, const char *from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        if (ok())
            iconv_close(cd_);
    }
    Iconv(const Iconv &) = delete;
    Iconv &operator=(const Iconv &) = delete;
    // iconv_open's error value is (iconv_t)-1.
    bool ok() const {
        return cd_ != reinterpret_cast<iconv_t>(-1); // NOLINT(performance-no-int-to-ptr)
    }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// CP932 to UTF-16. A byte that starts no valid sequence becomes U+FFFD (or,
// with `keepBytes`, the Latin-1 character of its value) and decoding goes on
// with the next byte, so the work stays linear.
QString decodeCp932(QByteArrayView bytes, bool keepBytes = false) {
    Iconv cd(kUtf16Host, kAnsiName);
    if (!cd.ok())
        return QString::fromUtf8(bytes);

    // Every CP932 sequence gives one UTF-16 unit; grow anyway if it ever does not.
    QString out(bytes.size() + 16, Qt::Uninitialized);
    qsizetype used = 0;
    char *in = const_cast<char *>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    while (inLeft > 0) {
        char *outPtr = reinterpret_cast<char *>(out.data() + used);
        size_t outLeft = size_t(out.size() - used) * 2;
        const size_t r = iconv(cd.get(), &in, &inLeft, &outPtr, &outLeft);
        used = out.size() - qsizetype(outLeft / 2);
        if (r != size_t(-1))
            break;
        if (errno == E2BIG || used == out.size()) {
            out.resize(out.size() * 2 + 16);
            continue;
        }
        // EILSEQ (no such sequence) or EINVAL (cut off at the end).
        out[used++] =
            keepBytes ? QChar(char16_t(static_cast<unsigned char>(*in))) : QChar(kReplacement);
        ++in;
        --inLeft;
        iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
    }
    out.truncate(used);
    return out;
}

QString decodeWith(QStringDecoder::Encoding enc, QByteArrayView bytes, bool *error = nullptr) {
    QStringDecoder dec(enc,
                       QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString s = dec.decode(bytes);
    if (error)
        *error = dec.hasError();
    return s;
}

} // namespace

QString DecodeCp932KeepingBytes(const QByteArray &bytes) {
    return decodeCp932(bytes, true);
}

bool IsValidUtf8(QByteArrayView bytes) {
    bool invalid = false;
    decodeWith(QStringDecoder::Utf8, bytes, &invalid);
    return !invalid;
}

QString DecodeAnsi(const QByteArray &bytes) {
    bool invalid = false;
    QString s = decodeWith(QStringDecoder::Utf8, bytes, &invalid);
    if (!invalid)
        return s;
    return decodeCp932(bytes);
}

bool EncodeAnsi(const QString &text, QByteArray &out) {
    out.clear();
    if (text.isEmpty())
        return true;
    Iconv cd(kAnsiName, kUtf16Host);
    if (!cd.ok())
        return false;
    out.resize(text.size() * 2 + 16);
    char *in = reinterpret_cast<char *>(const_cast<QChar *>(text.constData()));
    size_t inLeft = size_t(text.size()) * 2;
    char *outPtr = out.data();
    size_t outLeft = size_t(out.size());
    if (iconv(cd.get(), &in, &inLeft, &outPtr, &outLeft) == size_t(-1))
        return false;
    if (iconv(cd.get(), nullptr, nullptr, &outPtr, &outLeft) == size_t(-1))
        return false;
    out.truncate(outPtr - out.data());
    // iconv maps a few characters one way only ("¥" to 0x5C, "‾" to 0x7E);
    // such a text would come back changed, so it counts as not representable.
    return decodeCp932(out) == text;
}

QByteArray EncodeUtf16(QStringView text, bool bigEndian) {
    // Qt's UTF-16 encoder copies every code unit, a lone surrogate included.
    QStringEncoder encoder(bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE);
    return encoder.encode(text);
}

std::optional<ByteOrderMark> DetectMark(QByteArrayView bytes) {
    // Three bytes hold the longest mark looked for; with a fourth, Qt would
    // also take FF FE 00 00 for UTF-32.
    const auto encoding =
        QStringConverter::encodingForData(bytes.first(std::min<qsizetype>(bytes.size(), 3)));
    if (!encoding)
        return std::nullopt;
    return ByteOrderMark{*encoding, *encoding == QStringConverter::Utf8 ? 3 : 2};
}

namespace {

// `head` without a UTF-8 sequence that its end cuts short.
QByteArrayView withoutCutSequence(QByteArrayView head) {
    // The last lead byte, at most three bytes back over continuation bytes.
    qsizetype lead = head.size() - 1;
    while (lead >= 0 && head.size() - lead <= 3 && (uchar(head[lead]) & 0xC0) == 0x80)
        --lead;
    if (lead < 0)
        return head;
    const uchar b = uchar(head[lead]);
    const qsizetype length = b >= 0xF5 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 1;
    return lead + length > head.size() ? head.first(lead) : head;
}

} // namespace

DetectedEncoding DetectEncoding(QByteArrayView head, bool more) {
    if (const auto mark = DetectMark(head)) {
        const TextEncoding encoding =
            mark->encoding == QStringConverter::Utf16LE   ? TextEncoding::Utf16LE
            : mark->encoding == QStringConverter::Utf16BE ? TextEncoding::Utf16BE
                                                          : TextEncoding::Utf8;
        return {encoding, int(mark->length)};
    }
    const bool utf8 = IsValidUtf8(more ? withoutCutSequence(head) : head);
    return {utf8 ? TextEncoding::Utf8 : TextEncoding::Ansi, 0};
}

QString DecodeAs(TextEncoding encoding, QByteArrayView bytes) {
    switch (encoding) {
    case TextEncoding::Utf8:
        return decodeWith(QStringDecoder::Utf8, bytes);
    case TextEncoding::Utf16LE:
        return decodeWith(QStringDecoder::Utf16LE, bytes);
    case TextEncoding::Utf16BE:
        return decodeWith(QStringDecoder::Utf16BE, bytes);
    case TextEncoding::Ansi:
        break;
    }
    return decodeCp932(bytes);
}

QString DecodeWithMark(const QByteArray &bytes) {
    const DetectedEncoding found = DetectEncoding(bytes);
    return DecodeAs(found.encoding, QByteArrayView(bytes).sliced(found.markBytes));
}

} // namespace tavrin
