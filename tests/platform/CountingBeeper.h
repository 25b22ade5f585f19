// A beeper that only counts its beeps, for the tests of what should beep.
#pragma once

#include "Beeper.h"

namespace tavrin::test {

class CountingBeeper final : public Beeper {
public:
    void beep() override { ++count; }
    int count = 0;
};

} // namespace tavrin::test
