// The saver's message loop on Windows: a message-only window that carries
// the application's title, the timers made on it (SetTimer), the handling of
// the waiting messages at the start of a display tick (PeekMessage), and the
// notices posted to the loop's thread from others (PostMessage).
#pragma once

#include "MessagePump.h"
#include "Timer.h"
#include "UiThread.h"

#include <windows.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace tavrin {

class Win32Loop final : public MessagePump, public UiThread {
public:
    // `title`: the name of the loop's window, the application's title.
    explicit Win32Loop(const std::wstring &title);
    ~Win32Loop() override;
    Win32Loop(const Win32Loop &) = delete;
    Win32Loop &operator=(const Win32Loop &) = delete;

    // A disabled timer of `interval` ms ticking on this loop. Enabling starts
    // a fresh interval; a tick is never delivered once it was disabled.
    std::unique_ptr<Timer> makeTimer(int interval);
    TimerFactory timerFactory() {
        return [this](int interval) { return makeTimer(interval); };
    }

    // MessagePump: dispatches the messages that are waiting, without waiting
    // for more; a quit request met on the way stays for run() to see.
    void processMessages() override;
    // UiThread: from any thread.
    void post(std::function<void()> notice) override;

    // Dispatches messages until a quit is asked; returns its code.
    int run();
    // Asks the loop to end after the message in progress; on its thread.
    static void quit(int code) { PostQuitMessage(code); }

    HWND window() const { return window_; }

private:
    class LoopTimer;
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void runNotices();

    HWND window_ = nullptr;
    UINT_PTR nextTimerId_ = 1;
    std::map<UINT_PTR, LoopTimer *> timers_;
    std::mutex noticesMutex_;
    std::deque<std::function<void()>> notices_;
};

} // namespace tavrin
