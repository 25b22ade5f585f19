// Test helpers around SDL's disk audio driver: the audio output goes to a
// file in real time, which the tests read back as 16-bit stereo samples and
// cut into stretches of sound.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>
#include <vector>

namespace tavrin::test {

constexpr int diskRate = 44100;
constexpr int diskFrameBytes = 4; // 16-bit stereo, as the player opens it

// Points SDL's audio output at a fresh file in `dir`; call before the
// player opens its first file.
inline QString useDiskAudio(const QTemporaryDir &dir, const char *name = "out.raw") {
    const QString path = dir.filePath(QString::fromLatin1(name));
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(path));
    return path;
}

// Seconds of output written so far.
inline double writtenSeconds(const QString &path) {
    return double(QFileInfo(path).size()) / (diskRate * diskFrameBytes);
}

struct Sound {
    double start, end; // seconds into the output
    double rms;        // of the left channel, full scale 1.0
};

// Stretches of sound: 10 ms windows above `threshold` RMS, joined across
// gaps shorter than `join` seconds.
inline std::vector<Sound> soundsIn(const QString &path, double threshold = 0.01,
                                   double join = 0.15) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    const auto *s = reinterpret_cast<const qint16 *>(bytes.constData());
    const qsizetype frames = bytes.size() / diskFrameBytes;
    const int window = diskRate / 100;
    std::vector<Sound> out;
    double sum = 0;
    qsizetype count = 0;
    for (qsizetype w = 0; w + window <= frames; w += window) {
        double e = 0;
        for (qsizetype i = w; i < w + window; ++i)
            e += double(s[2 * i]) * s[2 * i] / (32767.0 * 32767.0);
        const double rms = std::sqrt(e / window);
        const double t = double(w) / diskRate;
        if (rms < threshold)
            continue;
        if (out.empty() || t - out.back().end > join) {
            if (!out.empty())
                out.back().rms = std::sqrt(sum / count);
            out.push_back({t, t, 0});
            sum = 0;
            count = 0;
        }
        out.back().end = t + double(window) / diskRate;
        sum += e;
        count += window;
    }
    if (!out.empty())
        out.back().rms = std::sqrt(sum / count);
    return out;
}

// Runs the event loop until `done` or `ms` pass; false on timeout.
inline bool waitUntil(const std::function<bool()> &done, int ms = 5000) {
    return QTest::qWaitFor(done, ms);
}

} // namespace tavrin::test
