// Code page 932 through glibc's iconv, under the name "CP932": it maps 0x5C to
// the backslash and knows the NEC and IBM extensions, which "SHIFT_JIS" and
// "SJIS" do not.
#include "CodePage.h"

#include <bit>
#include <cerrno>
#include <iconv.h>

namespace tavrin {

namespace {

constexpr const char *kUtf16Host =
    std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
constexpr const char *kCodePage932 = "CP932";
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

} // namespace

std::u16string DecodeCodePage932(std::string_view bytes, bool keepBytes) {
    Iconv cd(kUtf16Host, kCodePage932);
    if (!cd.ok()) {
        // Without the converter each byte keeps its value.
        std::u16string out;
        for (char b : bytes)
            out += char16_t(static_cast<unsigned char>(b));
        return out;
    }

    // Every CP932 sequence gives one UTF-16 unit; grow anyway if it ever does not.
    std::u16string out(bytes.size() + 16, u'\0');
    std::size_t used = 0;
    char *in = const_cast<char *>(bytes.data());
    std::size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char *outPtr = reinterpret_cast<char *>(out.data() + used);
        std::size_t outLeft = (out.size() - used) * 2;
        const std::size_t r = iconv(cd.get(), &in, &inLeft, &outPtr, &outLeft);
        used = out.size() - outLeft / 2;
        if (r != static_cast<std::size_t>(-1))
            break;
        if (errno == E2BIG || used == out.size()) {
            out.resize(out.size() * 2 + 16);
            continue;
        }
        // EILSEQ (no such sequence) or EINVAL (cut off at the end).
        out[used++] = keepBytes ? char16_t(static_cast<unsigned char>(*in)) : kReplacement;
        ++in;
        --inLeft;
        iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(used);
    return out;
}

std::optional<std::string> EncodeCodePage932(std::u16string_view text) {
    if (text.empty())
        return std::string();
    Iconv cd(kCodePage932, kUtf16Host);
    if (!cd.ok())
        return std::nullopt;
    std::string out(text.size() * 2 + 16, '\0');
    char *in = reinterpret_cast<char *>(const_cast<char16_t *>(text.data()));
    std::size_t inLeft = text.size() * 2;
    char *outPtr = out.data();
    std::size_t outLeft = out.size();
    if (iconv(cd.get(), &in, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1))
        return std::nullopt;
    if (iconv(cd.get(), nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1))
        return std::nullopt;
    out.resize(static_cast<std::size_t>(outPtr - out.data()));
    return out;
}

} // namespace tavrin
