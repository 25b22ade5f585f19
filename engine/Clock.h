// The wall clock behind a small interface, so that the sequencer's date and
// time macros and its clock row can be driven by a fake clock in tests.
#pragma once

#include <QDateTime>

namespace tavrin {

class Clock {
public:
    virtual ~Clock() = default;
    // The current local date and time.
    virtual QDateTime now() const = 0;
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

} // namespace tavrin
