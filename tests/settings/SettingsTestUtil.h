// Small helpers shared by the settings tests, with the standard library and
// POSIX alone: the fixture files, whole files as bytes that fail the test
// when they cannot be read or written, the names in a folder, a file-size
// limit that makes a write fail part-way, like a full disk, a temporary
// folder with the four settings files of a copy of tavrin, and the save
// journals written by hand (JournalTestUtil.h).
#pragma once

#include "JournalTestUtil.h"
#include "Paths.h"
#include "TempDir.h"
#include "U16Printers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace tavrin::test {

inline std::filesystem::path fixturePath(std::string_view name) {
    return std::filesystem::path(TAVRIN_TEST_DATA "/settings") / name;
}

// The whole file as bytes; a file that cannot be read fails the test.
inline std::string readOrFail(const std::filesystem::path &path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    return readBytes(path);
}

inline std::string fixture(std::string_view name) {
    return readOrFail(fixturePath(name));
}

// Writes `bytes` as the whole file; a file that cannot be written fails the
// test.
inline void writeOrFail(const std::filesystem::path &path, std::string_view bytes) {
    EXPECT_TRUE(writeBytes(path, bytes)) << "cannot write " << path;
}

// The names in a folder, sorted, hidden ones included, to see that no
// temporary file is left behind.
inline std::vector<std::string> folderEntries(const std::filesystem::path &dir) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(dir, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The file's own name, as the bytes of its path hold it.
inline std::string nameOf(const std::filesystem::path &path) {
    return path.filename().string();
}

// True when `path` itself is a symbolic link (dangling or not).
inline bool isSymlink(const std::filesystem::path &path) {
    std::error_code error;
    return std::filesystem::is_symlink(std::filesystem::symlink_status(path, error));
}

#ifndef _WIN32
// While alive, no file of this process may grow beyond `bytes`: writes past
// it fail with EFBIG. Root is bound by it too, unlike file permissions.
// Windows has no such limit.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim = old_;
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};
#endif

// A temporary folder with the four settings files of a copy of tavrin named
// "tavrin" in it, for the tests that read or save them.
class SettingsFiles {
public:
    SettingsFiles() : paths(SettingsPaths::forExe(dir.filePath("tavrin"))) {}

    static void write(const std::filesystem::path &path, std::string_view bytes) {
        writeOrFail(path, bytes);
    }
    // Makes `path` a list file that exists but cannot be read, also by root
    // (on Windows, by anyone while this process holds it open unshared).
    static void makeUnreadable(const std::filesystem::path &path) {
#ifdef _WIN32
        const HANDLE held = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE) << path;
#else
        ASSERT_EQ(::symlink("/proc/self/mem", path.c_str()), 0) << path;
#endif
    }

    TempDir dir;
    SettingsPaths paths;
};

} // namespace tavrin::test
