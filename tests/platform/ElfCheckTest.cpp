// The ELF checks before a library is loaded, on damaged copies of the real
// sound module: each is refused with its reason, the module as built passes.
#include "ElfCheck.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <elf.h>
#include <functional>
#include <link.h>
#include <sys/stat.h>

using namespace tavrin;

namespace {

QByteArray module() {
    QFile f(QStringLiteral(TAVRIN_SOUND_MODULE));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

template <typename T> T field(const QByteArray &bytes, quint64 at) {
    T v;
    std::memcpy(&v, bytes.constData() + at, sizeof v);
    return v;
}

template <typename T> QByteArray withField(QByteArray bytes, quint64 at, T v) {
    std::memcpy(bytes.data() + at, &v, sizeof v);
    return bytes;
}

// Where the module's last loaded segment ends in the file.
quint64 lastLoadEnd(const QByteArray &so) {
    const auto eh = field<ElfW(Ehdr)>(so, 0);
    quint64 end = 0;
    for (unsigned i = 0; i < eh.e_phnum; ++i) {
        const auto ph = field<ElfW(Phdr)>(so, eh.e_phoff + i * sizeof(ElfW(Phdr)));
        if (ph.p_type == PT_LOAD)
            end = std::max<quint64>(end, ph.p_offset + ph.p_filesz);
    }
    return end;
}

TEST(ElfCheck, RefusesDamagedOrForeignLibrariesAndTakesTheModule) {
    const QByteArray so = module();
    ASSERT_GT(so.size(), 4096);
    const auto eh = field<ElfW(Ehdr)>(so, 0);
    const quint64 phEnd = eh.e_phoff + quint64(eh.e_phnum) * eh.e_phentsize;
    const quint64 loadEnd = lastLoadEnd(so);
    ASSERT_GT(eh.e_shoff, loadEnd) << "the module's section headers follow its segments";
    auto cut = [&](quint64 n) { return so.left(qsizetype(n)); };
    const struct {
        const char *name;
        QByteArray bytes;
        const char *problem; // nullptr: none
    } cases[] = {
        {"the module as built", so, nullptr},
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
        const std::optional<QString> problem =
            SharedLibraryProblem(c.bytes, quint64(c.bytes.size()));
        if (!c.problem) {
            EXPECT_FALSE(problem.has_value()) << problem->toStdString();
            continue;
        }
        ASSERT_TRUE(problem.has_value());
        EXPECT_TRUE(problem->contains(QLatin1String(c.problem))) << problem->toStdString();
        EXPECT_FALSE(problem->contains(QLatin1Char('\n')));
    }
}

TEST(ElfCheck, TheFileIsReadOnlyWhenItIsARegularFile) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo.so");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString cut = dir.filePath("cut.so");
    {
        QFile f(cut);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(module().left(2000));
    }
    const struct {
        QString path;
        const char *problem; // nullptr: none
    } cases[] = {
        {QStringLiteral(TAVRIN_SOUND_MODULE), nullptr},
        {cut, "ends inside a loaded segment"},
        {dir.path(), "it is a folder"},
        {fifo, "not a regular file"}, // and no wait for a writer
        {dir.filePath("missing.so"), "cannot be read"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const std::optional<QString> problem = SharedLibraryFileProblem(c.path);
        EXPECT_EQ(problem.has_value(), c.problem != nullptr);
        if (problem && c.problem) {
            EXPECT_TRUE(problem->contains(QLatin1String(c.problem))) << problem->toStdString();
        }
    }
}

} // namespace
