// PageMemory on Linux: mmap without a reservation of swap (the store is
// mostly address space) and madvise(MADV_DONTNEED) to give pages back.
#include "PageMemory.h"

#include <new>

#include <sys/mman.h>
#include <unistd.h>

namespace tavrin {

namespace {

std::size_t pageSize() {
    static const std::size_t size = [] {
        const long s = sysconf(_SC_PAGESIZE);
        return s > 0 ? std::size_t(s) : std::size_t(4096);
    }();
    return size;
}

} // namespace

PageMemory::PageMemory(std::size_t bytes) : size_(bytes) {
    if (bytes == 0)
        return;
    void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                   -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    data_ = static_cast<unsigned char *>(p);
}

PageMemory::~PageMemory() {
    if (data_)
        munmap(data_, size_);
}

void PageMemory::release(std::size_t offset, std::size_t length) {
    if (!data_ || offset >= size_)
        return;
    if (length > size_ - offset)
        length = size_ - offset;
    const std::size_t page = pageSize();
    const std::size_t first = (offset + page - 1) / page * page;
    const std::size_t end = (offset + length) / page * page;
    if (end > first)
        madvise(data_ + first, end - first, MADV_DONTNEED);
}

} // namespace tavrin
