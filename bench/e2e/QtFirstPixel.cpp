// The end-to-end benchmark's floor for start-up: the least a Qt program on
// this machine does before it shows anything. It makes the application and
// one full-screen window and, at the window's first paint, fills it black
// with a white bar at the bottom left, where the saver's first line appears.
// It stays until it is ended by a signal. FirstLine times it like the saver.
//
// Built twice: QtFirstPixel with Qt Gui alone (QGuiApplication and a
// QRasterWindow), QtFirstPixelWidgets linked with Qt Widgets as the saver is
// (QApplication and a QWidget).
#ifdef WITH_WIDGETS
#include <QApplication>
#include <QWidget>
#else
#include <QGuiApplication>
#include <QRasterWindow>
#endif
#include <QPainter>
#include <QScreen>

namespace {

void paintFirst(QPainter &p, int width, int height) {
    p.fillRect(0, 0, width, height, Qt::black);
    p.fillRect(0, height - 40, 200, 20, Qt::white);
}

#ifdef WITH_WIDGETS
using Application = QApplication;
using WindowBase = QWidget;
#else
using Application = QGuiApplication;
using WindowBase = QRasterWindow;
#endif

class Window final : public WindowBase {
protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        paintFirst(p, width(), height());
    }
};

} // namespace

int main(int argc, char **argv) {
    Application app(argc, argv);
    Window w;
    // Without a window manager the full-screen state alone leaves the
    // window at its default size: it is given the screen's geometry too.
    w.setGeometry(QGuiApplication::primaryScreen()->geometry());
    w.showFullScreen();
    return Application::exec();
}
