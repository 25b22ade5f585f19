// The saver over its front end.
#include "ScreenSaverForm.h"

#include "Colors.h"
#include "Fonts.h"
#include "TextCodec.h"

namespace tavrin {

namespace {

constexpr int Timer1DefaultInterval = 500;

std::u16string decimal(int value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

} // namespace

// FormCreate runs last because it needs the timers, the playlist and the event link. It can
// already close the saver, at a time when the creator has had no chance to set onEnded, so the
// creator has to check isClosed() afterwards.
TScreenSaverForm::TScreenSaverForm(SaverHost &host, SaverFrontEnd &frontEnd, std::int32_t parentWnd)
    : host_(host), frontEnd_(frontEnd), parentWnd_(parentWnd), os_(host.os()), beeper_(os_) {
    timer1_ = host_.makeTimer(Timer1DefaultInterval);
    // Off until FormCreate has built the engine, which Timer1Timer uses without a null check.
    timer1_->setEnabled(false);
    timer2_ = host_.makeTimer(SoundPlaylist::Timer2Interval);
    timer2_->setEnabled(false);
    player_ = host_.makePlayer();
    playlist_ = std::make_unique<SoundPlaylist>(*player_, *timer2_);
    playlist_->onStartError = [this](const std::u16string &message) {
        const std::vector<std::u16string> &list = playlist_->LBoxSound;
        // A negative MP_No turns into a huge index here, fails the size test below and gives an
        // empty name instead of an access outside the list.
        const std::size_t entry = std::size_t(playlist_->MP_No);
        host_.showError(u"cannot play " + (entry < list.size() ? list[entry] : u"") + u": " +
                        message);
    };
    playlist_->mayPlay = [this] { return host_.musicTurn(); };
    timer1_->onTimer = [this] { Timer1Timer(); };
    frontEnd_.setEvents(this);
    FormCreate();
}

TScreenSaverForm::~TScreenSaverForm() {
    // Detached first, so that nothing hide() sets off is reported to a form being destroyed.
    frontEnd_.setEvents(nullptr);
    // The picture goes with the engine: the front end must not read it again.
    frontEnd_.hide();
    // The player goes first: destroying it closes its device.
    playlist_.reset();
    // The playlist was built on a reference to this player, so it has to be gone by now.
    player_.reset();
}

void TScreenSaverForm::buildEngine(const SaverSettings &settings) {
    engine_ = std::make_unique<SaverEngine>(
        settings,
        EngineServices{*timer1_, host_.pump(), clock_, host_.dateTime(), beeper_,
                       host_.rasterizer(), this,
                       [this](int width, int height) {
                           fail(u"a picture of " + decimal(width) + u" x " + decimal(height) +
                                u" pixels cannot be held in memory");
                       }},
        frontEnd_.scale());
    // engine_ must be assigned before this call: a copy made while resizing arrives in bitBlt
    // outside a tick, and present() then reads engine_ at once.
    engine_->resize(frontEnd_.deviceSize());
}

void TScreenSaverForm::FormCreate() {
    mouse_.clear();
    if (!preview()) {
        os_.showCursor(false);
        std::int32_t id = PlatformNotQueried;
        if (!os_.queryVersion(id)) {
            // Nothing is read: an engine of the defaults, whose timer stays off.
            SaverSettings none;
            none.font = defaultCanvasFont(host_.rasterizer().defaultFace());
            buildEngine(none);
            // Goes through the normal close, so FormClose shows the cursor hidden above once the
            // query allows it.
            Close();
            return;
        }
        platformId_ = id;
        if (platformId_ == PlatformWin9x)
            os_.setScreenSaverRunning(true);
    }

    SaverSettings s = ReadSaverSettings(host_.settingsPaths(),
                                        defaultCanvasFont(host_.rasterizer().defaultFace()));
    fSound_ = s.fSound;
    for (const auto *list : {&s.notes, &s.errors})
        for (const SettingsError &e : *list)
            host_.showError(DecodeAs(TextEncoding::Utf8, e.message()));
    // Done before buildEngine, so the engine gets the pruned list.
    PruneFileList(s.sourcetype, s.sourceLines);
    buildEngine(s);
    frontEnd_.setBackground(rgbFromWin(engine_->background(), host_.rasterizer().systemColors()));
    timer1_->setEnabled(true);
    if (fSound_) {
        playlist_->fSound = true;
        playlist_->LBoxSound = s.soundList;
        playlist_->Start();
    }
}

void TScreenSaverForm::Timer1Timer() {
    // While this is set, bitBlt only notes a copy. Several copies in one tick thus lead to a
    // single present(), with the size of the last one.
    ticking_ = true;
    engine_->Timer1Timer();
    ticking_ = false;
    present();
}

void TScreenSaverForm::bitBlt(const PictureView &, int width, int height) {
    copied_ = true;
    copyWidth_ = width;
    copyHeight_ = height;
    if (!ticking_)
        present();
}

// Without a new copy this returns before takeDamage(), so the damage stays with the engine until a
// picture is really shown. After the end nothing reaches the hidden front end.
void TScreenSaverForm::present() {
    if (!copied_ || closed_ || ended_)
        return;
    copied_ = false;
    frontEnd_.present(engine_->picture(), copyWidth_, copyHeight_, engine_->takeDamage());
}

void TScreenSaverForm::resized(Size device) {
    // A size reported before the engine exists can be dropped, because buildEngine asks the front
    // end for its current size.
    if (engine_)
        engine_->resize(device);
}

void TScreenSaverForm::closed() {
    Close();
}

void TScreenSaverForm::FormShow() {
    // The framework's hidden owner window does not exist here: nothing to hide.
}

void TScreenSaverForm::FormKeyDown(int) {
    if (!preview())
        Close();
}

void TScreenSaverForm::FormMouseDown() {
    if (!preview())
        Close();
}

void TScreenSaverForm::FormMouseMove(std::int32_t x, std::int32_t y) {
    // In preview the test stops at the first operand, so no reference position is recorded.
    if (!preview() && mouse_.movedAway(x, y))
        Close();
}

bool TScreenSaverForm::FormCloseQuery() {
    // The qualifier is needed: inside the class the plain name finds this member, not the free
    // function.
    return tavrin::FormCloseQuery(os_, parentWnd_, platformId_, frontEnd_.windowId(), mouse_);
}

void TScreenSaverForm::FormClose() {
    timer2_->setEnabled(false);
    timer1_->setEnabled(false);
    // Undoes the call made in FormCreate, which happens for this platform only.
    if (platformId_ == PlatformWin9x)
        os_.setScreenSaverRunning(false);
    os_.showCursor(true);
}

// The close query may wait for a password, and input arriving meanwhile can call this again;
// closing_ makes such a nested call return instead of asking twice.
void TScreenSaverForm::Close() {
    if (closed_ || closing_ || ended_)
        return;
    closing_ = true;
    const bool canClose = FormCloseQuery();
    if (canClose) {
        FormClose();
        closed_ = true;
        frontEnd_.hide();
    }
    // Reset after a refusal too, otherwise no later key or movement could close the saver.
    closing_ = false;
    if (canClose)
        end(false);
}

// Skips the close query, so closed_ stays false after a failure; it is ended_ that makes later
// calls of Close, present and fail return early.
void TScreenSaverForm::fail(std::u16string_view why) {
    if (ended_)
        return;
    timer2_->setEnabled(false);
    timer1_->setEnabled(false);
    host_.showError(why);
    end(true);
}

void TScreenSaverForm::end(bool failed) {
    // Set before the callback, so a Close or fail made from within onEnded does nothing and the
    // end is not reported again.
    ended_ = true;
    if (onEnded)
        onEnded(failed);
}

} // namespace tavrin
