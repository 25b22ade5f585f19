// Linux: fontconfig's default configuration, which Qt's font database takes
// over (its FcInit finds it loaded), and libQt6XcbQpa with its dependencies,
// which the xcb plugin then finds mapped. fontconfig guards the default
// configuration, and the dynamic loader its list of libraries, for their
// threads, so work that Qt overtakes is only done twice.
#include "StartupWarmUp.h"

#include "DynamicLibrary.h"

#include <fontconfig/fontconfig.h>

#include <memory>
#include <mutex>
#include <thread>

namespace tavrin {

namespace {

class WarmUpThread {
public:
    void start(bool x11) {
        std::call_once(started_, [this, x11] {
            thread_ = std::thread([this, x11] {
                if (x11)
                    xcbPlatform_ = DynamicLibrary::open("libQt6XcbQpa.so.6");
                FcInit();
            });
        });
    }
    ~WarmUpThread() {
        if (thread_.joinable())
            thread_.join();
    }

private:
    std::once_flag started_;
    std::thread thread_;
    std::unique_ptr<DynamicLibrary> xcbPlatform_; // kept open: Qt uses it
};

WarmUpThread g_warmUp;

} // namespace

void StartStartupWarmUp(bool x11) {
    g_warmUp.start(x11);
}

} // namespace tavrin
