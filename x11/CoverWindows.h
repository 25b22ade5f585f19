// The plain windows in the background colour over the monitors that the
// text is not drawn on. Input on them goes to the saver window's exits.
#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QWidget>

namespace tavrin {

// Where a cover's input goes.
class CoverInput {
public:
    virtual ~CoverInput() = default;
    virtual void coverKeyPressed(int key) = 0;
    virtual void coverMousePressed() = 0;
    // `global` is in Qt's global coordinates.
    virtual void coverPointerMoved(const QPointF &global) = 0;
};

class CoverWindows {
public:
    // One window per monitor (device pixels) at `ratio` device pixels per Qt
    // pixel; not shown yet.
    CoverWindows(const QList<QRect> &monitors, const QColor &color, qreal ratio,
                 const QString &title, CoverInput &input);
    ~CoverWindows();
    CoverWindows(const CoverWindows &) = delete;
    CoverWindows &operator=(const CoverWindows &) = delete;

    void show();
    void hide();
    // Places each created window on the X server exactly at its monitor,
    // which Qt's units may not name once the ratio is not 1.
    void applyDeviceGeometry();

    const QList<QWidget *> &windows() const { return windows_; }

private:
    QList<QWidget *> windows_; // children of nothing; deleted here
    QList<QRect> monitors_;
};

} // namespace tavrin
