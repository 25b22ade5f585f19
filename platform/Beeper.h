// The alert sound behind a small interface, so that the renderer and the
// sequencer can be tested with a beeper that only counts.
#pragma once

namespace tavrin {

class OsServices;

class Beeper {
public:
    virtual ~Beeper() = default;
    virtual void beep() = 0;
};

// Beeps through the given OS services (the display's bell on X11).
class SystemBeeper : public Beeper {
public:
    explicit SystemBeeper(OsServices &os) : os_(os) {}
    void beep() override;

private:
    OsServices &os_;
};

} // namespace tavrin
