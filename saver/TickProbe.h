// A diagnostic count of the display ticks for the end-to-end benchmark. When
// the environment variable TAVRIN_TICK_FILE names a file, SIGUSR1 makes the
// saver write its tick count there (as "count\n", replaced atomically by a
// rename of a new file of its own, so it never writes into an existing file
// or through a link), and it writes it once more when the probe is removed. Unset, a
// tick costs one untaken branch.
#pragma once

#include <atomic>

namespace tavrin {

namespace tickprobe {
inline std::atomic<bool> armed{false};
inline std::atomic<unsigned long long> ticks{0};
} // namespace tickprobe

inline void countTick() {
    if (tickprobe::armed.load(std::memory_order_relaxed))
        tickprobe::ticks.fetch_add(1, std::memory_order_relaxed);
}

// Reads TAVRIN_TICK_FILE and, when it is set, installs the SIGUSR1 handler
// for as long as it lives.
class TickProbe {
public:
    TickProbe();
    ~TickProbe();
    TickProbe(const TickProbe &) = delete;
    TickProbe &operator=(const TickProbe &) = delete;
};

} // namespace tavrin
