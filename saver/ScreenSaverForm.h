// TScreenSaverForm: the saver itself, over any front end (SaverFrontEnd). It
// reads the settings once when it is created, builds the display engine,
// starts the display timer Timer1 and the music (Timer2, MPSound and the
// playlist), turns any key, button or movement into a close in full screen,
// and shows the engine's picture on the front end.
//
// A tick of Timer1 does its work and returns; only then does the form give
// the front end the picture and what changed in it, when the tick copied it
// (the engine tells its BlitTarget, the form, at every copy). Nothing calls
// back into the engine during a tick.
//
// The engine counts device pixels: the picture is as large as the front end
// says, and the text font's pixel size follows the front end's scale.
#pragma once

#include "Beeper.h"
#include "BlitTarget.h"
#include "Clock.h"
#include "MediaPlayer.h"
#include "SaverEngine.h"
#include "SaverExits.h"
#include "SaverFrontEnd.h"
#include "SaverHost.h"
#include "SoundPlaylist.h"
#include "TextSequencer.h"
#include "Timer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace tavrin {

class TScreenSaverForm final : public BlitTarget, private SaverEvents {
public:
    // `parentWnd` (`ParentWnd`): the preview's window; 0 runs full screen.
    // `host` and `frontEnd` must outlive the form.
    TScreenSaverForm(SaverHost &host, SaverFrontEnd &frontEnd, std::int32_t parentWnd = 0);
    ~TScreenSaverForm() override;
    TScreenSaverForm(const TScreenSaverForm &) = delete;
    TScreenSaverForm &operator=(const TScreenSaverForm &) = delete;

    // The framework's Close: asks FormCloseQuery, and when it allows, runs
    // FormClose, hides the front end and reports the end.
    void Close();
    bool isClosed() const { return closed_; }

    // Told once when the run is over: closed (failed false), or ended because
    // the front end was lost or the picture could not be held (failed true,
    // the reason shown through the host).
    std::function<void(bool failed)> onEnded;

    // Event handlers, public so that tests can call them.
    void FormShow();
    void FormKeyDown(int key);
    void FormMouseDown();
    void FormMouseMove(std::int32_t x, std::int32_t y);
    bool FormCloseQuery();
    void FormClose();

    // BlitTarget: the engine copied the top-left width x height pixels of
    // its picture. Noted during a tick and shown once it returns; shown at
    // once outside one.
    void bitBlt(const PictureView &source, int width, int height) override;

    // What creation set up, read-only: the mouse reference (`m_ixStart`,
    // `m_iyStart`), the platform the version query reported, the sound
    // setting.
    const MouseReference &mouse() const { return mouse_; }
    std::int32_t PlatformId() const { return platformId_; }
    bool fSound() const { return fSound_; }

    const SaverEngine &engine() const { return *engine_; }
    Timer &Timer1() { return *timer1_; }
    Timer &Timer2() { return *timer2_; }
    MediaPlayer &MPSound() { return *player_; }
    SoundPlaylist &playlist() { return *playlist_; }

private:
    void FormCreate();
    void Timer1Timer();
    void buildEngine(const SaverSettings &settings);
    bool preview() const { return parentWnd_ != 0; }
    // Gives the front end the picture of the last copy and what changed.
    void present();
    // Stops the run without asking (the front end is gone, or the picture
    // cannot be held), with `why` shown.
    void fail(std::u16string_view why);
    void end(bool failed);

    // SaverEvents: the front end's reports.
    void keyPressed(int key) override { FormKeyDown(key); }
    void buttonPressed() override { FormMouseDown(); }
    void pointerMoved(Point position) override { FormMouseMove(position.x, position.y); }
    void resized(Size device) override;
    void closed() override;
    void lost(std::u16string_view why) override { fail(why); }

    SaverHost &host_;
    SaverFrontEnd &frontEnd_;
    std::int32_t parentWnd_;
    OsServices &os_;
    SystemClock clock_;
    SystemBeeper beeper_;
    std::unique_ptr<tavrin::Timer> timer1_;
    std::unique_ptr<tavrin::Timer> timer2_;
    std::unique_ptr<MediaPlayer> player_;
    std::unique_ptr<SoundPlaylist> playlist_;
    std::unique_ptr<SaverEngine> engine_;

    MouseReference mouse_;
    std::int32_t platformId_ = PlatformNotQueried;
    bool fSound_ = false;

    bool ticking_ = false; // inside Timer1Timer: copies wait for its end
    bool copied_ = false;  // a copy not shown yet
    int copyWidth_ = 0;
    int copyHeight_ = 0;
    bool closing_ = false;
    bool closed_ = false;
    bool ended_ = false;
};

} // namespace tavrin
