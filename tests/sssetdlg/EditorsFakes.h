// Fakes for the settings dialog's editor tests: dialog boxes answered in
// advance (an unanswered box fails the test instead of blocking) and a media
// player that records its commands and reports ends when the test says so.
#pragma once

#include "DialogServices.h"
#include "MediaPlayer.h"

#include <QStringList>

#include <deque>
#include <gtest/gtest.h>

namespace tavrin::test {

class AnsweringDialogServices : public DialogServices {
public:
    // Answers, used in order; nullopt answers Cancel.
    std::deque<std::optional<QString>> files;
    std::deque<std::optional<FontChoice>> fonts;
    std::deque<std::optional<QColor>> colors;

    // What the user leaves the file box at, when set.
    QString userFilter;
    QString userDirectory;

    // Records.
    QStringList messages;
    std::vector<bool> errorBoxes; // per message: the error box, not a plain one
    std::vector<OpenFileRequest> fileRequests;
    std::vector<FontChoice> fontRequests;
    std::vector<QColor> colorRequests;

    void showMessage(QWidget *, const QString &text, bool error) override {
        messages << text;
        errorBoxes.push_back(error);
    }
    std::optional<QString> openFile(QWidget *, OpenFileRequest &request) override {
        fileRequests.push_back(request);
        if (!userFilter.isEmpty())
            request.selectedFilter = userFilter;
        if (!userDirectory.isEmpty())
            request.directory = userDirectory;
        return next(files, "file");
    }
    std::optional<FontChoice> chooseFont(QWidget *, const FontChoice &initial) override {
        fontRequests.push_back(initial);
        return next(fonts, "font");
    }
    std::optional<QColor> chooseColor(QWidget *, const QColor &initial) override {
        colorRequests.push_back(initial);
        return next(colors, "colour");
    }

private:
    template <class T>
    static std::optional<T> next(std::deque<std::optional<T>> &answers, const char *box) {
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected " << box << " box";
            return std::nullopt;
        }
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

class FakeMediaPlayer : public MediaPlayer {
public:
    explicit FakeMediaPlayer(bool *destroyed = nullptr) : destroyed(destroyed) {}
    ~FakeMediaPlayer() override {
        if (destroyed)
            *destroyed = true;
    }

    bool *destroyed;
    QStringList calls;
    QString openError; // non-empty: Open throws this text
    MPModes mode = mpNotReady;

    void Open() override {
        calls << QStringLiteral("Open(%1)").arg(FileName());
        if (!openError.isEmpty())
            throw MediaError(openError);
        mode = mpStopped;
    }
    void Play() override {
        calls << QStringLiteral("Play");
        mode = mpPlaying;
    }
    void Stop() override {
        calls << QStringLiteral("Stop");
        mode = mpStopped;
    }
    void Close() override {
        calls << QStringLiteral("Close");
        mode = mpNotReady;
    }
    MPModes Mode() const override { return mode; }

    // The sound came to its end.
    void finish() {
        mode = mpStopped;
        if (OnNotify)
            OnNotify(nvSuccessful);
    }
};

} // namespace tavrin::test
