// Helpers shared by the tests that run the saver as a whole: a polling wait,
// the rows of a screenshot holding a colour, and the files a process has
// mapped.
#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QString>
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

// The path of the file named `fileName` that the running process `pid` has
// mapped (a library it loaded), as the process opened it; empty when it has
// none.
inline QString mappedFile(qint64 pid, const QString &fileName) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    // The path is the last field, after the offset, device and inode.
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const int at = line.indexOf('/');
        if (at < 0)
            continue;
        const QString path = QFile::decodeName(line.mid(at));
        if (path.endsWith(u'/' + fileName))
            return path;
    }
    return {};
}

} // namespace tavrin::test
