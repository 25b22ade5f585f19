// A temporary folder with the four settings files of a copy of tavrin,
// written byte for byte, for the tests that read or save them.
#pragma once

#include "Paths.h"
#include "TestFiles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tavrin::test {

class SettingsFolder {
public:
    SettingsFolder()
        : paths(SettingsPaths::forExe(fsPath(dir.filePath(QStringLiteral("tavrin"))))) {}

    static void write(const QString &path, const QByteArray &bytes) { writeFile(path, bytes); }
    static void write(const std::filesystem::path &path, const QByteArray &bytes) {
        writeFile(qPath(path), bytes);
    }
    // A file of the folder that exists, named `name`.
    QString existing(const QString &name) {
        const QString p = dir.filePath(name);
        write(p, "x\r\n");
        return p;
    }
    // Makes `path` a list file that exists but cannot be read, also by root.
    static void makeUnreadable(const QString &path) {
        ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), path));
    }
    static void makeUnreadable(const std::filesystem::path &path) { makeUnreadable(qPath(path)); }

    QTemporaryDir dir;
    SettingsPaths paths;
};

} // namespace tavrin::test
