// PageMemory on Linux: mmap without a reservation of swap (the store is
// mostly address space), aligned to and advised for transparent huge pages
// when asked (kept out of them otherwise), and madvise(MADV_DONTNEED) to give
// grains back.
#include "PageMemory.h"

#include <cstdint>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

namespace tavrin {

namespace {

constexpr std::size_t HugePage = std::size_t(2) << 20;

std::size_t pageSize() {
    static const std::size_t size = [] {
        const long s = sysconf(_SC_PAGESIZE);
        return s > 0 ? std::size_t(s) : std::size_t(4096);
    }();
    return size;
}

} // namespace

PageMemory::PageMemory(std::size_t bytes, bool hugePages) : size_(bytes) {
    grain_ = pageSize();
    if (bytes == 0)
        return;
    const bool huge = hugePages && bytes >= 2 * HugePage;
    // A huge page needs an aligned start: a little more is asked for and the
    // ends are given back.
    const std::size_t ask = huge ? bytes + HugePage : bytes;
    void *p = mmap(nullptr, ask, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    auto *start = static_cast<unsigned char *>(p);
    mapped_ = ask;
    if (huge) {
        const auto address = reinterpret_cast<std::uintptr_t>(start);
        const std::size_t head = (HugePage - address % HugePage) % HugePage;
        if (head > 0)
            munmap(start, head);
        const std::size_t tail = ask - head - bytes;
        if (tail > 0)
            munmap(start + head + bytes, tail);
        start += head;
        mapped_ = bytes;
        if (madvise(start, bytes, MADV_HUGEPAGE) == 0)
            grain_ = HugePage;
    } else {
        // Where the system puts every large mapping in huge pages, this one
        // is kept out: it is written sparsely and given back page by page.
        madvise(start, bytes, MADV_NOHUGEPAGE);
    }
    data_ = start;
}

PageMemory::~PageMemory() {
    if (data_)
        munmap(data_, mapped_);
}

void PageMemory::release(std::size_t offset, std::size_t length) {
    if (!data_ || offset >= size_)
        return;
    if (length > size_ - offset)
        length = size_ - offset;
    const std::size_t first = (offset + grain_ - 1) / grain_ * grain_;
    const std::size_t end = (offset + length) / grain_ * grain_;
    if (end > first)
        madvise(data_ + first, end - first, MADV_DONTNEED);
}

} // namespace tavrin
