// Helpers shared by the tests that run the saver as a whole: a polling wait
// and the rows of a screenshot holding a colour.
#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>

#include <functional>
#include <utility>

namespace tavrin::test {

// Polls `done` every 50 ms; false when it still fails after `timeoutMs`.
inline bool pollUntil(const std::function<bool()> &done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QThread::msleep(50);
    }
    return true;
}

// The rows holding a pixel of exactly `c`, as [first, last]; {-1, -1} when none.
inline std::pair<int, int> rowsWith(const QImage &img, const QColor &c) {
    const QRgb want = c.rgb();
    int first = -1, last = -1;
    for (int y = 0; y < img.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (line[x] == want) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
    }
    return {first, last};
}

} // namespace tavrin::test
