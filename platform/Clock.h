// The wall clock behind a small interface, so that the sequencer's date and
// time macros and its clock row can be driven by a fake clock in tests.
#pragma once

#include "DateTimeFormat.h"

namespace tavrin {

class Clock {
public:
    virtual ~Clock() = default;
    // The current local date and time.
    virtual LocalDateTime now() const = 0;
};

// The system's clock in the local time zone.
class SystemClock final : public Clock {
public:
    LocalDateTime now() const override;
};

} // namespace tavrin
