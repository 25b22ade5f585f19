// A lock held by at most one process per X display: the saver's music plays
// only in the copy that holds it, since screen-saver hosts start one copy per
// monitor. It is an advisory lock on a file in the user's runtime folder
// ($XDG_RUNTIME_DIR, or the temporary folder), so the kernel releases it
// when its holder ends in any way, and another copy can then take it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tavrin {

class DisplayLock {
public:
    // A lock on the file at `path`; nothing is opened before tryAcquire. An
    // empty path is no lock: tryAcquire answers true.
    explicit DisplayLock(std::filesystem::path path);
    ~DisplayLock();
    DisplayLock(const DisplayLock &) = delete;
    DisplayLock &operator=(const DisplayLock &) = delete;

    // True when this object holds the lock, taken now or earlier; false
    // while another process holds it. When the lock file cannot be opened at
    // all there is nothing to share, and the answer is true.
    bool tryAcquire();
    bool held() const { return held_; }

    // The lock file for `purpose` ("music") on X display `display` (the
    // DISPLAY value; ":0" and ":0.0" name the same display) under `folder`.
    // Characters that do not belong in a file name become "_".
    static std::filesystem::path pathFor(const std::filesystem::path &folder,
                                         std::string_view purpose, std::string_view display);
    // The folder for such files: $XDG_RUNTIME_DIR when it names a folder,
    // else a folder of this user's in the temporary folder (see
    // PrivateFolder); empty when that one cannot be trusted.
    static std::filesystem::path runtimeFolder();
    // The music's lock for the display this process draws on; empty, and
    // said once on standard error, when there is no folder to trust: the
    // music then plays without the lock.
    static std::filesystem::path musicPath();

    // True when `path` is a folder of the user's own that no one else may
    // enter: a real folder (not a symbolic link), owned by the user, mode
    // 0700. A missing one is made so. Otherwise false, with the reason.
    static bool PrivateFolder(const std::filesystem::path &path, std::string *why = nullptr);

private:
    std::filesystem::path path_;
    int fd_ = -1;
    bool held_ = false;
};

} // namespace tavrin
