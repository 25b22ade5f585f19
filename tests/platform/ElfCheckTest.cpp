// The ELF checks before a library is loaded, on damaged copies of a small
// shared library built beside the test: each is refused with its reason, the
// library as built passes.
#include "ElfCheck.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <elf.h>
#include <functional>
#include <link.h>
#include <sys/stat.h>

using namespace tavrin;

namespace {

// Compares the reason the checks give for each altered copy of one good library with an expected
// fragment of text. The header of the whole library is read with field, and from it the test works
// out where the program headers and the loaded segments end. Copies are then made either by
// cutting at those places or by overwriting one value with withField. The second test gives real
// paths to the file check, among them a folder and a pipe.
std::string library() {
    std::string bytes = test::readBytes(TAVRIN_ELF_FIXTURE);
    // An EXPECT because gtest's ASSERT needs a function that returns void; the first test's size
    // check stops it on an empty result.
    EXPECT_FALSE(bytes.empty());
    return bytes;
}

// Copies the value out because `at` need not be aligned for T. Nothing checks the range: at +
// sizeof(T) must lie within the bytes.
template <typename T> T field(const std::string &bytes, std::uint64_t at) {
    T v;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
}

// Works on its own copy, so the caller's bytes stay good for the next case. Name T at the call:
// ElfW(Half) writes two bytes, while a deduced int would write four and spoil the next field too.
template <typename T> std::string withField(std::string bytes, std::uint64_t at, T v) {
    std::memcpy(bytes.data() + at, &v, sizeof v);
    return bytes;
}

// Where the library's last loaded segment ends in the file.
std::uint64_t lastLoadEnd(const std::string &so) {
    const auto eh = field<ElfW(Ehdr)>(so, 0);
    std::uint64_t end = 0;
    for (unsigned i = 0; i < eh.e_phnum; ++i) {
        const auto ph = field<ElfW(Phdr)>(so, eh.e_phoff + i * sizeof(ElfW(Phdr)));
        // p_filesz, not p_memsz: zero-filled data such as the fixture's counters takes memory but
        // no bytes in the file.
        if (ph.p_type == PT_LOAD)
            end = std::max<std::uint64_t>(end, ph.p_offset + ph.p_filesz);
    }
    return end;
}

TEST(ElfCheck, RefusesDamagedOrForeignLibrariesAndTakesAGoodOne) {
    const std::string so = library();
    // Must come before the header is read, as field would read past the end of a shorter string.
    ASSERT_GT(so.size(), 4096u);
    const auto eh = field<ElfW(Ehdr)>(so, 0);
    // With 9 entries of 56 bytes from offset 64 the table ends at 568, and the cut at 558 leaves
    // the last entry 10 bytes short.
    const std::uint64_t phEnd = eh.e_phoff + std::uint64_t(eh.e_phnum) * eh.e_phentsize;
    const std::uint64_t loadEnd = lastLoadEnd(so);
    // The cut 10 bytes before the file's end must leave every loaded segment whole, or the reason
    // could be about a segment instead.
    ASSERT_GT(eh.e_shoff, loadEnd) << "the library's section headers follow its segments";
    auto cut = [&](std::uint64_t n) { return so.substr(0, std::size_t(n)); };
    // The class and byte order cases swap two values by subtracting from their sum: the classes
    // are 1 and 2, so 1 + 2 - 2 gives 1. The wrapping offset lies 9 below 2^64 in a 64-bit build,
    // so adding the table's size to it overflows to a small number that seems to fit in the file.
    const struct {
        const char *name;
        std::string bytes;
        // Only a part of the message, so that details which depend on the build, such as the
        // number before "-bit", stay out of it.
        const char *problem; // nullptr: none
    } cases[] = {
        {"the library as built", so, nullptr},
        {"empty", {}, "the file is empty"},
        {"text", "not a library\n", "not a shared library"},
        {"cut inside the magic number", cut(3), "ends inside its ELF header"},
        {"cut inside the ELF header", cut(40), "ends inside its ELF header"},
        {"cut inside the program headers", cut(phEnd - 10), "ends inside its program headers"},
        {"cut inside the last loaded segment", cut(loadEnd - 100), "ends inside a loaded segment"},
        {"cut after the segments, inside the section headers", cut(so.size() - 10),
         "ends inside its section headers"},
        {"another class",
         withField<unsigned char>(so, EI_CLASS, ELFCLASS32 + ELFCLASS64 - so[EI_CLASS]),
         "-bit library and this program is"},
        {"no class", withField<unsigned char>(so, EI_CLASS, ELFCLASSNONE), "not a shared library"},
        {"the other byte order",
         withField<unsigned char>(so, EI_DATA, ELFDATA2LSB + ELFDATA2MSB - so[EI_DATA]),
         "other byte order"},
        {"another processor",
         withField<ElfW(Half)>(so, offsetof(ElfW(Ehdr), e_machine),
                               eh.e_machine == EM_RISCV ? EM_X86_64 : EM_RISCV),
         "another kind of processor"},
        {"an object file, not a library",
         withField<ElfW(Half)>(so, offsetof(ElfW(Ehdr), e_type), ET_REL), "not a shared library"},
        {"no program headers", withField<ElfW(Half)>(so, offsetof(ElfW(Ehdr), e_phnum), 0),
         "no program headers"},
        {"program headers of another size",
         withField<ElfW(Half)>(so, offsetof(ElfW(Ehdr), e_phentsize), 32), "the wrong size"},
        {"program headers at an offset that wraps around",
         withField<ElfW(Off)>(so, offsetof(ElfW(Ehdr), e_phoff), ~ElfW(Off)(0) - 8),
         "ends inside its program headers"},
        {"section headers past the end",
         withField<ElfW(Off)>(so, offsetof(ElfW(Ehdr), e_shoff), ElfW(Off)(so.size())),
         "ends inside its section headers"},
        {"a segment far past the end",
         withField<ElfW(Off)>(so, eh.e_phoff + offsetof(ElfW(Phdr), p_offset),
                              ElfW(Off)(so.size()) * 2),
         "ends inside"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> problem =
            SharedLibraryProblem(c.bytes, std::uint64_t(c.bytes.size()));
        if (!c.problem) {
            EXPECT_FALSE(problem.has_value()) << *problem;
            continue;
        }
        // Stops here when there is no problem, since the next lines dereference the optional.
        ASSERT_TRUE(problem.has_value());
        EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
        // The reason has to stay on one line.
        EXPECT_EQ(problem->find('\n'), std::string::npos);
    }
}

TEST(ElfCheck, TheFileIsReadOnlyWhenItIsARegularFile) {
    test::TempDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path fifo = dir.filePath("fifo.so");
    // Nothing opens the other end, so a plain blocking open for reading would hang the test here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::filesystem::path cut = dir.filePath("cut.so");
    // 2000 bytes cannot hold the fixture's table, which alone is 2048 * 4 = 8192 bytes of loaded
    // data.
    ASSERT_TRUE(test::writeBytes(cut, library().substr(0, 2000)));
    const struct {
        std::filesystem::path path;
        const char *problem; // nullptr: none
    } cases[] = {
        {TAVRIN_ELF_FIXTURE, nullptr},
        {cut, "ends inside a loaded segment"},
        {dir.path(), "it is a folder"},
        {fifo, "not a regular file"}, // and no wait for a writer
        {dir.filePath("missing.so"), "cannot be read"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.string());
        const std::optional<std::string> problem = SharedLibraryFileProblem(c.path);
        // Catches both a missing problem and an unexpected one; as it does not stop the test, the
        // next line checks both again before using them.
        EXPECT_EQ(problem.has_value(), c.problem != nullptr);
        if (problem && c.problem) {
            EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
        }
    }
}

} // namespace
