// The media player over MCI (see Win32MciPlayer.h). Every Play has a
// message-only window of its own that receives MCI's notice for it: a notice
// MCI posts late for a play already ended (stopped, closed, replaced) goes to
// that play's window, which is gone by then or ignores it, so it can never be
// taken for the notice of a later play on a device that got the same id.
#include "Win32MciPlayer.h"

#include "Win32Error.h"

#include <windows.h>

#include <mmsystem.h>

#include <algorithm>
#include <cwctype>
#include <fstream>
#include <system_error>

namespace tavrin {

namespace {

// The notice of a play that the player ended itself: wParam holds its value.
constexpr UINT WM_PLAY_ENDED = WM_APP + 1;
constexpr wchar_t windowClassName[] = L"TavrinMciNotice";
// A play whose notice has not come this long after the sound's length has
// stalled (a device that plays nothing, as a MIDI device with no output
// does, keeps saying it plays and never ends).
constexpr UINT_PTR stallTimerId = 1;
constexpr DWORD stallMarginMs = 2000;

std::u16string u16(const wchar_t *text) {
    return std::u16string(reinterpret_cast<const char16_t *>(text));
}

std::u16string mciErrorText(MCIERROR error) {
    wchar_t text[MAXERRORLENGTH] = {};
    if (!mciGetErrorStringW(error, text, MAXERRORLENGTH) || text[0] == 0)
        return u"MCI error " + utf8ToUtf16(std::to_string(error));
    return u16(text);
}

NotifyValue notifyValue(WPARAM flags) {
    switch (flags) {
    case MCI_NOTIFY_SUCCESSFUL:
        return nvSuccessful;
    case MCI_NOTIFY_SUPERSEDED:
        return nvSuperseded;
    case MCI_NOTIFY_ABORTED:
        return nvAborted;
    default:
        return nvFailure;
    }
}

// The first bytes of the file name its kind when the extension does not.
std::u16string deviceTypeFromContents(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    char head[12] = {};
    in.read(head, sizeof head);
    const std::string_view bytes(head, std::size_t(in.gcount()));
    if (bytes.starts_with("MThd"))
        return u"sequencer";
    if (bytes.size() == 12 && bytes.starts_with("RIFF")) {
        if (bytes.substr(8) == "WAVE")
            return u"waveaudio";
        if (bytes.substr(8) == "RMID")
            return u"sequencer";
    }
    return {};
}

} // namespace

struct MciPlayer::PlayWindow {
    MciPlayer *owner = nullptr;
    HWND hwnd = nullptr;
    bool ended = false; // ended by the player: MCI's own notice is ignored
    NotifyValue value = nvAborted;

    static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        auto *play = reinterpret_cast<PlayWindow *>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (play && msg == WM_TIMER && wParam == stallTimerId) {
            KillTimer(hwnd, stallTimerId);
            if (play->owner->pending_ == play)
                play->owner->stalled();
            return 0;
        }
        if (play && (msg == MM_MCINOTIFY || msg == WM_PLAY_ENDED)) {
            if (msg == MM_MCINOTIFY && play->ended)
                return 0; // the player's own notice for this play follows
            const NotifyValue value =
                msg == WM_PLAY_ENDED ? NotifyValue(wParam) : notifyValue(wParam);
            MciPlayer *owner = play->owner;
            if (owner->pending_ == play)
                owner->pending_ = nullptr;
            owner->forget(play);
            owner->deliver(value);
            return 0;
        }
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
};

MciPlayer::MciPlayer() {
    static const ATOM registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = PlayWindow::proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = windowClassName;
        return RegisterClassExW(&wc);
    }();
    (void)registered;
}

MciPlayer::~MciPlayer() {
    // No notice follows: the windows go first, and with them what is queued
    // for them.
    OnNotify = nullptr;
    pending_ = nullptr;
    while (!windows_.empty())
        forget(*windows_.begin());
    if (deviceId_)
        mciSendCommandW(deviceId_, MCI_CLOSE, MCI_WAIT, 0);
}

std::u16string MciPlayer::deviceTypeFor(const std::filesystem::path &path, MPDeviceTypes type) {
    if (type == dtWaveAudio)
        return u"waveaudio";
    if (type == dtSequencer)
        return u"sequencer";
    std::wstring ext = path.extension().wstring();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](wchar_t c) { return wchar_t(std::towlower(c)); });
    if (ext == L".mid" || ext == L".midi" || ext == L".rmi")
        return u"sequencer";
    if (ext == L".wav")
        return u"waveaudio";
    return deviceTypeFromContents(path);
}

void MciPlayer::Open() {
    Close();
    const std::filesystem::path path = FileName();
    std::error_code statError;
    const std::filesystem::file_status status = std::filesystem::status(path, statError);
    if (!std::filesystem::exists(status))
        throw MediaError(u"The file does not exist.");
    if (std::filesystem::is_directory(status))
        throw MediaError(u"It is a folder, not a sound file.");

    const std::wstring element = path.wstring();
    const std::u16string typeName = deviceTypeFor(path, DeviceType());
    const std::wstring type(typeName.begin(), typeName.end());
    MCI_OPEN_PARMSW open{};
    open.lpstrElementName = element.c_str();
    DWORD flags = MCI_OPEN_ELEMENT | MCI_WAIT;
    if (!type.empty()) {
        open.lpstrDeviceType = type.c_str();
        flags |= MCI_OPEN_TYPE;
    }
    if (const MCIERROR error = mciSendCommandW(0, MCI_OPEN, flags, DWORD_PTR(&open)))
        throw MediaError(mciErrorText(error));
    deviceId_ = open.wDeviceID;
    // Play starts from position 0 in milliseconds, whatever the device's own
    // default format is.
    MCI_SET_PARMS set{};
    set.dwTimeFormat = MCI_FORMAT_MILLISECONDS;
    mciSendCommandW(deviceId_, MCI_SET, MCI_SET_TIME_FORMAT | MCI_WAIT, DWORD_PTR(&set));
}

void MciPlayer::Play() {
    if (!deviceId_)
        throw MediaError(u"No device is open.");
    endPendingPlay(nvSuperseded);
    HWND hwnd = CreateWindowExW(0, windowClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    if (!hwnd)
        throw MediaError(utf8ToUtf16(WindowsErrorText(GetLastError())));
    auto *play = new PlayWindow{this, hwnd};
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, LONG_PTR(play));
    windows_.insert(play);
    pending_ = play;

    MCI_PLAY_PARMS parms{};
    parms.dwCallback = DWORD_PTR(hwnd);
    parms.dwFrom = 0;
    if (mciSendCommandW(deviceId_, MCI_PLAY, MCI_NOTIFY | MCI_FROM, DWORD_PTR(&parms))) {
        endPendingPlay(nvFailure); // MCI posts no notice for a command it refused
        return;
    }
    MCI_STATUS_PARMS length{};
    length.dwItem = MCI_STATUS_LENGTH;
    if (!mciSendCommandW(deviceId_, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, DWORD_PTR(&length)) &&
        length.dwReturn > 0 && length.dwReturn < USER_TIMER_MAXIMUM - stallMarginMs)
        SetTimer(hwnd, stallTimerId, UINT(length.dwReturn + stallMarginMs), nullptr);
}

void MciPlayer::stalled() {
    mciSendCommandW(deviceId_, MCI_STOP, MCI_WAIT, 0);
    endPendingPlay(nvFailure);
}

void MciPlayer::Stop() {
    if (!deviceId_)
        throw MediaError(u"No device is open.");
    mciSendCommandW(deviceId_, MCI_STOP, MCI_WAIT, 0);
    endPendingPlay(nvAborted);
}

void MciPlayer::Close() {
    if (!deviceId_)
        return;
    mciSendCommandW(deviceId_, MCI_CLOSE, MCI_WAIT, 0);
    deviceId_ = 0;
    endPendingPlay(nvAborted);
}

MPModes MciPlayer::Mode() const {
    if (!deviceId_)
        return mpNotReady;
    MCI_STATUS_PARMS status{};
    status.dwItem = MCI_STATUS_MODE;
    if (mciSendCommandW(deviceId_, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, DWORD_PTR(&status)))
        return mpStopped;
    return status.dwReturn == MCI_MODE_PLAY ? mpPlaying : mpStopped;
}

void MciPlayer::endPendingPlay(NotifyValue value) {
    PlayWindow *play = pending_;
    if (!play)
        return;
    pending_ = nullptr;
    play->ended = true;
    play->value = value;
    PostMessageW(play->hwnd, WM_PLAY_ENDED, WPARAM(value), 0);
}

void MciPlayer::deliver(NotifyValue value) {
    if (OnNotify)
        OnNotify(value);
}

void MciPlayer::forget(PlayWindow *play) {
    windows_.erase(play);
    SetWindowLongPtrW(play->hwnd, GWLP_USERDATA, 0);
    DestroyWindow(play->hwnd);
    delete play;
}

std::unique_ptr<MediaPlayer> makeMciPlayer() {
    return std::make_unique<MciPlayer>();
}

} // namespace tavrin
