// The end-to-end benchmark's baseline: the CPU time of one memcpy of a
// 1920 x 1080 x 4 frame, the median of several batches, printed in
// nanoseconds as "frame_memcpy_ns N".
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

double threadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

} // namespace

int main() {
    constexpr size_t FrameBytes = size_t(1920) * 1080 * 4;
    constexpr int Batches = 15;
    constexpr int CopiesPerBatch = 20;
    std::vector<unsigned char> a(FrameBytes, 1), b(FrameBytes, 2);
    std::vector<double> perCopy;
    for (int batch = 0; batch < Batches; ++batch) {
        const double start = threadSeconds();
        for (int i = 0; i < CopiesPerBatch; ++i) {
            unsigned char *src = (i % 2) ? a.data() : b.data();
            unsigned char *dst = (i % 2) ? b.data() : a.data();
            std::memcpy(dst, src, FrameBytes);
            asm volatile("" : : "r"(dst) : "memory");
        }
        perCopy.push_back((threadSeconds() - start) / CopiesPerBatch);
    }
    std::sort(perCopy.begin(), perCopy.end());
    std::printf("frame_memcpy_ns %.0f\n", perCopy[perCopy.size() / 2] * 1e9);
    return 0;
}
