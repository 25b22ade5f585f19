// Linux: fontconfig's default configuration, which the text drawing (and the
// dialog's Qt font database) takes over, its FcInit finding it loaded, and
// the library asked for with its dependencies, which its user then finds
// mapped. fontconfig guards the default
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
    void start(const char *library) {
        std::call_once(started_, [this, library] {
            thread_ = std::thread([this, library] {
                if (library)
                    library_ = DynamicLibrary::open(library);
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
    std::unique_ptr<DynamicLibrary> library_; // kept open: the start uses it
};

WarmUpThread g_warmUp;

} // namespace

void StartStartupWarmUp(const char *library) {
    g_warmUp.start(library);
}

} // namespace tavrin
