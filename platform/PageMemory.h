// A block of zeroed memory whose pages the system provides when they are
// first written and takes back when asked, so that a large picture store only
// costs memory where it holds live rows. Linux: an anonymous mapping.
#pragma once

#include <cstddef>

namespace tavrin {

class PageMemory {
public:
    // `bytes` of zeroes; none of them resident until written. Throws
    // std::bad_alloc when the address space cannot be had.
    explicit PageMemory(std::size_t bytes);
    ~PageMemory();
    PageMemory(const PageMemory &) = delete;
    PageMemory &operator=(const PageMemory &) = delete;

    unsigned char *data() { return data_; }
    const unsigned char *data() const { return data_; }
    std::size_t size() const { return size_; }

    // The whole pages inside [offset, offset + length) are given back to the
    // system: they read as zeroes afterwards and cost nothing until written.
    // The bytes around them, in pages shared with live data, are kept.
    void release(std::size_t offset, std::size_t length);

private:
    unsigned char *data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace tavrin
