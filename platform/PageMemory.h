// A block of zeroed memory whose pages the system provides when they are
// first written and takes back when asked, so that a large picture store only
// costs memory where it holds live rows. Linux: an anonymous mapping, in huge
// pages when asked and the system offers them, in small pages otherwise;
// Windows: VirtualAlloc, in small pages.
#pragma once

#include <cstddef>

namespace tavrin {

class PageMemory {
public:
    // `bytes` of zeroes; none of them resident until written; in huge pages
    // when asked and the system has them, else in small pages only. Throws std::bad_alloc when the
    // address space cannot be had.
    explicit PageMemory(std::size_t bytes, bool hugePages = false);
    ~PageMemory();
    PageMemory(const PageMemory &) = delete;
    PageMemory &operator=(const PageMemory &) = delete;

    unsigned char *data() { return data_; }
    const unsigned char *data() const { return data_; }
    std::size_t size() const { return size_; }
    // The unit in which memory is given back.
    std::size_t grain() const { return grain_; }

    // The whole grains inside [offset, offset + length) are given back to the
    // system: they read as zeroes afterwards and cost nothing until written.
    // The bytes around them, in grains shared with live data, are kept.
    void release(std::size_t offset, std::size_t length);

private:
    unsigned char *data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0;
    std::size_t grain_ = 4096;
};

} // namespace tavrin
