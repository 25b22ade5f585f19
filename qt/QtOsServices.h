// OS services on Linux through Qt: the plain Linux answers, with the cursor,
// the display's bell and the desktop's handler for documents from Qt and its
// X connection.
#pragma once

#include "LinuxOsServices.h"

namespace tavrin {

class QtOsServices final : public LinuxOsServices {
public:
    // The program's one instance.
    static QtOsServices &instance();

    bool getCursorPos(CursorPoint &pt) override;
    void showCursor(bool show) override;
    void messageBeep() override;
    bool openDocument(const std::u16string &url) override;

private:
    int hiddenCount_ = 0;
};

} // namespace tavrin
