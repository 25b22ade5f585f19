// The ELF header checks (see ElfCheck.h) for the class, byte order and
// processor of this build, and the read of a file's first bytes for them.
#include "ElfCheck.h"
#include "RegularFile.h"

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

// Tells in a phrase why a file cannot be loaded here, or gives nothing when no check objects. The
// file entry point opens the path, learns type and size from the open descriptor, reads the
// leading bytes and hands both to the header check, which works on memory alone. That check goes
// from the identification bytes to the ELF header, the program headers and the section header
// table, and returns at the first problem. Each step relies on the bounds proved by the ones
// before it, so the order matters.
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
constexpr std::uint64_t headBytes = std::uint64_t(64) * 1024;

std::string damaged(const char *what) {
    return std::string("it is damaged: ") + what;
}

// True when [offset, offset + length) lies inside `size` bytes.
bool inside(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
    // Subtracting instead of adding keeps a huge offset or length from wrapping around. With size
    // 100, offset 90 and length 20, the second test is 20 <= 10, so the range is refused; the
    // first test keeps the subtraction from going below zero.
    return offset <= size && length <= size - offset;
}

} // namespace

std::optional<std::string> SharedLibraryProblem(std::string_view head, std::uint64_t fileSize) {
    if (fileSize == 0)
        return std::string("the file is empty");
    // A file shorter than the magic is compared over the bytes it has: two matching bytes pass
    // here and are then reported as damaged, not as some other kind of file.
    const std::size_t magicBytes = std::min<std::size_t>(SELFMAG, head.size());
    if (magicBytes == 0 || std::memcmp(head.data(), ELFMAG, magicBytes) != 0)
        return std::string("it is not a shared library");
    if (fileSize < EI_NIDENT || head.size() < EI_NIDENT)
        return damaged("the file ends inside its ELF header");
    const auto *ident = reinterpret_cast<const unsigned char *>(head.data());
    if ((ident[EI_CLASS] != ELFCLASS32 && ident[EI_CLASS] != ELFCLASS64) ||
        (ident[EI_DATA] != ELFDATA2LSB && ident[EI_DATA] != ELFDATA2MSB))
        return std::string("it is not a shared library");
    // Class and byte order must match before the header is copied, because they decide its layout
    // and how its numbers read.
    if (ident[EI_CLASS] != nativeClass)
        return "it is a " + std::to_string(ident[EI_CLASS] == ELFCLASS64 ? 64 : 32) +
               "-bit library and this program is " + std::to_string(nativeBits) + "-bit";
    if (ident[EI_DATA] != nativeData)
        return std::string("it is built for a processor of the other byte order");
    if (fileSize < sizeof(Ehdr) || std::size_t(head.size()) < sizeof(Ehdr))
        return damaged("the file ends inside its ELF header");

    Ehdr eh;
    // Copied out because the bytes behind a string_view need not be aligned for the struct.
    std::memcpy(&eh, head.data(), sizeof eh);
    if (eh.e_type != ET_DYN)
        return std::string("it is not a shared library");
    if (nativeMachine >= 0 && eh.e_machine != nativeMachine)
        return std::string("it is built for another kind of processor");
    if (eh.e_phnum == 0)
        return damaged("it has no program headers");
    if (eh.e_phentsize != sizeof(Phdr))
        return damaged("its program headers have the wrong size");
    // Widened first; the 16-bit count times the entry size then cannot overflow.
    const std::uint64_t phBytes = std::uint64_t(eh.e_phnum) * sizeof(Phdr);
    if (!inside(eh.e_phoff, phBytes, fileSize))
        return damaged("the file ends inside its program headers");
    // The loop below copies from `head`, so lying inside the file is not enough: a table at offset
    // 100000 of a larger file is refused when only 65536 bytes were read.
    if (!inside(eh.e_phoff, phBytes, std::uint64_t(head.size())))
        return damaged("its program headers lie far beyond its ELF header");
    for (unsigned i = 0; i < eh.e_phnum; ++i) {
        Phdr ph;
        std::memcpy(&ph, head.data() + eh.e_phoff + std::uint64_t(i) * sizeof(Phdr), sizeof ph);
        // The size in the file counts, not the size in memory, which may be larger for zero-filled
        // data. The other fields of a PT_NULL entry have no meaning.
        if (ph.p_type != PT_NULL && !inside(ph.p_offset, ph.p_filesz, fileSize))
            return damaged(ph.p_type == PT_LOAD ? "the file ends inside a loaded segment"
                                                : "the file ends inside one of its segments");
    }
    // An offset of zero means there is no section header table, which loading does not need.
    if (eh.e_shoff != 0) {
        if (eh.e_shentsize != sizeof(Shdr))
            return damaged("its section headers have the wrong size");
        // With more sections than the field holds, the first header counts them.
        const std::uint64_t count = eh.e_shnum == 0 ? 1 : eh.e_shnum;
        if (!inside(eh.e_shoff, count * sizeof(Shdr), fileSize))
            return damaged("the file ends inside its section headers");
    }
    return std::nullopt;
}

std::optional<std::string> SharedLibraryFileProblem(const std::filesystem::path &path) {
    // O_NONBLOCK: opening a FIFO does not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return std::string("it cannot be read: ") + SystemErrorText(errno);
    struct stat st {};
    std::optional<std::string> problem;
    std::string head;
    std::size_t got = 0;
    // Asked of the descriptor, not the path, so the answer describes the very file being read even
    // if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        problem = std::string("it cannot be read: ") + SystemErrorText(errno);
    } else if (S_ISDIR(st.st_mode)) {
        problem = std::string("it is a folder");
    } else if (!S_ISREG(st.st_mode)) {
        problem = std::string("it is not a regular file");
    } else {
        // The minimum is taken in 64 bits, before the narrowing to size_t.
        head.resize(std::size_t(std::min<std::uint64_t>(std::uint64_t(st.st_size), headBytes)));
        while (got < head.size()) {
            const ssize_t n = ::pread(fd, head.data() + got, head.size() - got, off_t(got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                problem = std::string("it cannot be read: ") + SystemErrorText(errno);
                break;
            }
            // The end came before the size fstat gave, so the file shrank.
            if (n == 0)
                break;
            got += std::size_t(n);
        }
    }
    ::close(fd);
    if (problem)
        return problem;
    // A file cut while it was read is as long as what was read.
    const std::uint64_t size = got < head.size() ? std::uint64_t(got) : std::uint64_t(st.st_size);
    // Drops the zero bytes that resize put in and no read filled, which would otherwise be taken
    // for header content. If 65536 bytes were wanted and 40000 came, both the view and the size
    // become 40000.
    head.resize(got);
    return SharedLibraryProblem(head, size);
}

} // namespace tavrin
