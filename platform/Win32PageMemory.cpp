// PageMemory on Windows: VirtualAlloc'd pages, which the system zeroes and
// backs only once they are touched; a grain is given back by decommitting it
// and committing it again, after which it reads as zeroes. Small pages only:
// large pages need a privilege a saver does not have.
#include "PageMemory.h"

#include <new>
#include <windows.h>

namespace tavrin {

PageMemory::PageMemory(std::size_t bytes, bool) : size_(bytes) {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    grain_ = info.dwPageSize > 0 ? info.dwPageSize : 4096;
    if (bytes == 0)
        return;
    void *p = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!p)
        throw std::bad_alloc();
    data_ = static_cast<unsigned char *>(p);
    mapped_ = bytes;
}

PageMemory::~PageMemory() {
    if (data_)
        VirtualFree(data_, 0, MEM_RELEASE);
}

void PageMemory::release(std::size_t offset, std::size_t length) {
    if (!data_ || offset >= size_)
        return;
    if (length > size_ - offset)
        length = size_ - offset;
    const std::size_t first = (offset + grain_ - 1) / grain_ * grain_;
    const std::size_t end = (offset + length) / grain_ * grain_;
    if (end <= first)
        return;
    // Committed again at once: the pages stay usable and cost nothing until written.
    if (VirtualFree(data_ + first, end - first, MEM_DECOMMIT))
        VirtualAlloc(data_ + first, end - first, MEM_COMMIT, PAGE_READWRITE);
}

} // namespace tavrin
