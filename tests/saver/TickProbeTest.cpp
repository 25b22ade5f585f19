// The benchmark's tick probe writes the count on SIGUSR1 and never writes
// into a file that was there before it, nor through a symbolic link, wherever
// TAVRIN_TICK_FILE points.
#include "TickProbe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <unistd.h>

using namespace tavrin;

namespace {

QByteArray contents(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class TickProbeTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString ticks, tmp, victim;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ticks = dir.filePath("ticks");
        tmp = QStringLiteral("%1.%2.tmp").arg(ticks).arg(long(getpid()));
        victim = dir.filePath("victim");
        writeFile(victim, "keep me\n");
        qputenv("TAVRIN_TICK_FILE", QFile::encodeName(ticks));
        tickprobe::ticks = 0;
    }
    void TearDown() override { qunsetenv("TAVRIN_TICK_FILE"); }
};

TEST_F(TickProbeTest, CountIsWrittenOnTheSignalAndAtTheEnd) {
    {
        TickProbe probe;
        for (int i = 0; i < 3; ++i)
            countTick();
        ASSERT_EQ(raise(SIGUSR1), 0);
        EXPECT_EQ(contents(ticks), "3\n");
        countTick();
    }
    EXPECT_EQ(contents(ticks), "4\n");
    EXPECT_FALSE(QFileInfo::exists(tmp));
    countTick();
    EXPECT_EQ(tickprobe::ticks.load(), 4u) << "not counted once the probe is gone";
}

TEST_F(TickProbeTest, NeverWritesThroughALinkOrIntoAFileItDidNotMake) {
    // Its scratch name taken by a link to someone's file: no write at all.
    ASSERT_TRUE(QFile::link(victim, tmp));
    {
        TickProbe probe;
        countTick();
        ASSERT_EQ(raise(SIGUSR1), 0);
        EXPECT_EQ(contents(victim), "keep me\n");
        EXPECT_FALSE(QFileInfo::exists(ticks));
        ASSERT_TRUE(QFile::remove(tmp));

        // The named path itself a link: the link is replaced, not followed.
        ASSERT_TRUE(QFile::link(victim, ticks));
        ASSERT_EQ(raise(SIGUSR1), 0);
    }
    EXPECT_EQ(contents(victim), "keep me\n");
    EXPECT_FALSE(QFileInfo(ticks).isSymLink());
    EXPECT_EQ(contents(ticks), "1\n");
}

} // namespace
