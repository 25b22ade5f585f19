// The ELF header checks (see ElfCheck.h) for the class, byte order and
// processor of this build, and the read of a file's first bytes for them.
#include "ElfCheck.h"
#include "RegularFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrin {

namespace {

using Ehdr = ElfW(Ehdr);
using Phdr = ElfW(Phdr);
using Shdr = ElfW(Shdr);

constexpr int nativeBits = __ELF_NATIVE_CLASS;
constexpr unsigned char nativeClass = nativeBits == 64 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char nativeData =
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
#if defined(__x86_64__)
constexpr int nativeMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr int nativeMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr int nativeMachine = EM_386;
#elif defined(__arm__)
constexpr int nativeMachine = EM_ARM;
#elif defined(__powerpc64__)
constexpr int nativeMachine = EM_PPC64;
#elif defined(__s390x__)
constexpr int nativeMachine = EM_S390;
#elif defined(__riscv)
constexpr int nativeMachine = EM_RISCV;
#elif defined(__mips__)
constexpr int nativeMachine = EM_MIPS;
#else
constexpr int nativeMachine = -1; // a processor this check does not know: not checked
#endif

// The first bytes of a file read at most.
constexpr qsizetype headBytes = qsizetype(64) * 1024;

QString damaged(const char *what) {
    return QStringLiteral("it is damaged: %1").arg(QLatin1String(what));
}

// True when [offset, offset + length) lies inside `size` bytes.
bool inside(quint64 offset, quint64 length, quint64 size) {
    return offset <= size && length <= size - offset;
}

} // namespace

std::optional<QString> SharedLibraryProblem(const QByteArray &head, quint64 fileSize) {
    if (fileSize == 0)
        return QStringLiteral("the file is empty");
    const qsizetype magicBytes = std::min<qsizetype>(SELFMAG, head.size());
    if (magicBytes == 0 || std::memcmp(head.constData(), ELFMAG, std::size_t(magicBytes)) != 0)
        return QStringLiteral("it is not a shared library");
    if (fileSize < EI_NIDENT || head.size() < EI_NIDENT)
        return damaged("the file ends inside its ELF header");
    const auto *ident = reinterpret_cast<const unsigned char *>(head.constData());
    if ((ident[EI_CLASS] != ELFCLASS32 && ident[EI_CLASS] != ELFCLASS64) ||
        (ident[EI_DATA] != ELFDATA2LSB && ident[EI_DATA] != ELFDATA2MSB))
        return QStringLiteral("it is not a shared library");
    if (ident[EI_CLASS] != nativeClass)
        return QStringLiteral("it is a %1-bit library and this program is %2-bit")
            .arg(ident[EI_CLASS] == ELFCLASS64 ? 64 : 32)
            .arg(nativeBits);
    if (ident[EI_DATA] != nativeData)
        return QStringLiteral("it is built for a processor of the other byte order");
    if (fileSize < sizeof(Ehdr) || std::size_t(head.size()) < sizeof(Ehdr))
        return damaged("the file ends inside its ELF header");

    Ehdr eh;
    std::memcpy(&eh, head.constData(), sizeof eh);
    if (eh.e_type != ET_DYN)
        return QStringLiteral("it is not a shared library");
    if (nativeMachine >= 0 && eh.e_machine != nativeMachine)
        return QStringLiteral("it is built for another kind of processor");
    if (eh.e_phnum == 0)
        return damaged("it has no program headers");
    if (eh.e_phentsize != sizeof(Phdr))
        return damaged("its program headers have the wrong size");
    const quint64 phBytes = quint64(eh.e_phnum) * sizeof(Phdr);
    if (!inside(eh.e_phoff, phBytes, fileSize))
        return damaged("the file ends inside its program headers");
    if (!inside(eh.e_phoff, phBytes, quint64(head.size())))
        return damaged("its program headers lie far beyond its ELF header");
    for (unsigned i = 0; i < eh.e_phnum; ++i) {
        Phdr ph;
        std::memcpy(&ph, head.constData() + eh.e_phoff + quint64(i) * sizeof(Phdr), sizeof ph);
        if (ph.p_type != PT_NULL && !inside(ph.p_offset, ph.p_filesz, fileSize))
            return damaged(ph.p_type == PT_LOAD ? "the file ends inside a loaded segment"
                                                : "the file ends inside one of its segments");
    }
    if (eh.e_shoff != 0) {
        if (eh.e_shentsize != sizeof(Shdr))
            return damaged("its section headers have the wrong size");
        // With more sections than the field holds, the first header counts them.
        const quint64 count = eh.e_shnum == 0 ? 1 : eh.e_shnum;
        if (!inside(eh.e_shoff, count * sizeof(Shdr), fileSize))
            return damaged("the file ends inside its section headers");
    }
    return std::nullopt;
}

std::optional<QString> SharedLibraryFileProblem(const QString &path) {
    // O_NONBLOCK: opening a FIFO does not wait for a writer.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return QStringLiteral("it cannot be read: %1").arg(SystemErrorText(errno));
    struct stat st {};
    std::optional<QString> problem;
    QByteArray head;
    qsizetype got = 0;
    if (::fstat(fd, &st) != 0) {
        problem = QStringLiteral("it cannot be read: %1").arg(SystemErrorText(errno));
    } else if (S_ISDIR(st.st_mode)) {
        problem = QStringLiteral("it is a folder");
    } else if (!S_ISREG(st.st_mode)) {
        problem = QStringLiteral("it is not a regular file");
    } else {
        head.resize(qsizetype(std::min<quint64>(quint64(st.st_size), headBytes)));
        while (got < head.size()) {
            const ssize_t n = ::pread(fd, head.data() + got, std::size_t(head.size() - got), got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                problem = QStringLiteral("it cannot be read: %1").arg(SystemErrorText(errno));
                break;
            }
            if (n == 0)
                break;
            got += n;
        }
    }
    ::close(fd);
    if (problem)
        return problem;
    // A file cut while it was read is as long as what was read.
    const quint64 size = got < head.size() ? quint64(got) : quint64(st.st_size);
    head.truncate(got);
    return SharedLibraryProblem(head, size);
}

} // namespace tavrin
