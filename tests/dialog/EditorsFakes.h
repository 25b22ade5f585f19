// Fakes for the settings dialog's editor tests: dialog boxes answered in
// advance (an unanswered box fails the test instead of blocking), and the
// shared fake media player.
#pragma once

#include "DialogServices.h"
#include "media/FakeMediaPlayer.h"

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

} // namespace tavrin::test
