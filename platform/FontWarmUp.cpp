// Linux: fontconfig's default configuration, which Qt's font database takes
// over (its FcInit finds it loaded). fontconfig guards the default
// configuration for its threads, so a reading that Qt overtakes is only
// thrown away.
#include "FontWarmUp.h"

#include <fontconfig/fontconfig.h>

#include <mutex>
#include <thread>

namespace tavrin {

namespace {

class WarmUpThread {
public:
    void start() {
        std::call_once(started_, [this] { thread_ = std::thread([] { FcInit(); }); });
    }
    ~WarmUpThread() {
        if (thread_.joinable())
            thread_.join();
    }

private:
    std::once_flag started_;
    std::thread thread_;
};

WarmUpThread g_warmUp;

} // namespace

void StartFontWarmUp() {
    g_warmUp.start();
}

} // namespace tavrin
