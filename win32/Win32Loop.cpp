// The saver's message loop on Windows.
#include "Win32Loop.h"

namespace tavrin {

namespace {

// Runs timers and queued callbacks through one message-only window. The window carries a pointer
// to its loop, so windowProc can hand WM_TIMER to the timer registered under that id and
// NoticeMessage to runNotices(). Both run inside message dispatch, whether run() or a nested
// processMessages() is pumping. The timers refer back to the loop and must be destroyed before it.
constexpr UINT NoticeMessage = WM_APP + 1;
constexpr wchar_t LoopClass[] = L"TavrinLoopWindow";

} // namespace

class Win32Loop::LoopTimer final : public Timer {
public:
    LoopTimer(Win32Loop &loop, UINT_PTR id, int interval)
        : loop_(loop), id_(id), interval_(interval) {
        loop_.timers_[id_] = this;
    }
    ~LoopTimer() override {
        KillTimer(loop_.window_, id_);
        loop_.timers_.erase(id_);
    }

    // A disabled timer is killed when it next comes due, not at once: a tick
    // that disables its timer and enables it again at its end, as the
    // display's does, then asks the window server once instead of twice.
    void setEnabled(bool enabled) override {
        if (enabled) {
            // SetTimer on a running id starts its interval afresh.
            SetTimer(loop_.window_, id_, UINT(interval_ > 0 ? interval_ : USER_TIMER_MINIMUM),
                     nullptr);
        }
        enabled_ = enabled;
    }
    bool enabled() const override { return enabled_; }
    void setInterval(int ms) override {
        interval_ = ms;
        // A running timer starts over: changed to 500 ms when 900 of 1000 have passed, it next
        // ticks 500 ms from now.
        if (enabled_)
            setEnabled(true);
    }
    int interval() const override { return interval_; }

    void tick() {
        if (!enabled_)
            KillTimer(loop_.window_, id_);
        else if (onTimer)
            onTimer();
    }

private:
    Win32Loop &loop_;
    UINT_PTR id_;
    int interval_;
    bool enabled_ = false;
};

Win32Loop::Win32Loop(const std::wstring &title) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.lpszClassName = LoopClass;
    RegisterClassExW(&wc);
    window_ = CreateWindowExW(0, LoopClass, title.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              instance, this);
}

Win32Loop::~Win32Loop() {
    if (window_)
        DestroyWindow(window_);
}

std::unique_ptr<Timer> Win32Loop::makeTimer(int interval) {
    // Ids count up and are not reused, so a late WM_TIMER from a destroyed timer cannot reach a
    // newer one.
    return std::make_unique<LoopTimer>(*this, nextTimerId_++, interval);
}

void Win32Loop::processMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // The quit message is posted again so that the outer run() also sees it; swallowed
            // here, it would leave the program running.
            PostQuitMessage(int(msg.wParam));
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void Win32Loop::post(std::function<void()> notice) {
    {
        const std::lock_guard<std::mutex> lock(noticesMutex_);
        // The notice is queued before the message is posted, so the handler finds it there.
        notices_.push_back(std::move(notice));
    }
    PostMessageW(window_, NoticeMessage, 0, 0);
}

// Runs notices in posting order until none is left. If three are queued before the first message
// is handled, that message runs all three and the other two find the queue empty.
void Win32Loop::runNotices() {
    for (;;) {
        std::function<void()> notice;
        {
            const std::lock_guard<std::mutex> lock(noticesMutex_);
            if (notices_.empty())
                return;
            notice = std::move(notices_.front());
            notices_.pop_front();
        }
        // The lock is already released, so a notice may itself call post() without deadlocking.
        notice();
    }
}

int Win32Loop::run() {
    MSG msg;
    for (;;) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        // WM_QUIT makes GetMessageW return 0 and its wParam is the exit code; an error, -1, ends
        // the loop with 1.
        if (got == 0 || got == -1)
            return got == 0 ? int(msg.wParam) : 1;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

LRESULT CALLBACK Win32Loop::windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        const auto *create = reinterpret_cast<const CREATESTRUCTW *>(lParam);
        // The pointer is the last argument of CreateWindowExW. Messages arriving before it is
        // stored find a null loop and get default handling.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, LONG_PTR(create->lpCreateParams));
    }
    auto *loop = reinterpret_cast<Win32Loop *>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (loop && msg == WM_TIMER) {
        const auto found = loop->timers_.find(wParam);
        // A timer destroyed while its message was waiting is no longer in the map, and the message
        // is dropped.
        if (found != loop->timers_.end())
            found->second->tick();
        return 0;
    }
    if (loop && msg == NoticeMessage) {
        loop->runNotices();
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

} // namespace tavrin
