// RandR and geometry calls of the saver's windows.
#include "X11Screens.h"
#include "QtConvert.h"
#include "X11Connection.h"

#include <QGuiApplication>
#include <QScreen>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>

namespace tavrin {

QList<Monitor> X11Monitors() {
    xcb_connection_t *c = X11Connection();
    if (!c)
        return {};
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    QList<Monitor> monitors;
    const xcb_query_extension_reply_t *randr = xcb_get_extension_data(c, &xcb_randr_id);
    if (randr && randr->present) {
        const XcbReply<xcb_randr_query_version_reply_t> version(xcb_randr_query_version_reply(
            c, xcb_randr_query_version(c, XCB_RANDR_MAJOR_VERSION, XCB_RANDR_MINOR_VERSION),
            nullptr));
        const bool hasMonitors =
            version && (version->major_version > 1 ||
                        (version->major_version == 1 && version->minor_version >= 5));
        const XcbReply<xcb_randr_get_monitors_reply_t> reply(
            hasMonitors ? xcb_randr_get_monitors_reply(
                              c, xcb_randr_get_monitors(c, screen->root, 1), nullptr)
                        : nullptr);
        if (reply) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
                 xcb_randr_monitor_info_next(&it)) {
                const xcb_randr_monitor_info_t *m = it.data;
                if (m->width == 0 || m->height == 0)
                    continue;
                const Monitor monitor{QRect(m->x, m->y, m->width, m->height), m->primary != 0};
                if (monitor.primary)
                    monitors.prepend(monitor);
                else
                    monitors.append(monitor);
            }
        }
    }
    if (monitors.isEmpty())
        monitors.append(
            Monitor{QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels), true});
    monitors.first().primary = true;
    return monitors;
}

ScreenLayout CurrentScreenLayout() {
    QList<QRect> rects;
    if (onX11()) {
        for (const Monitor &m : X11Monitors())
            rects << m.rect;
    } else if (const QScreen *primary = QGuiApplication::primaryScreen()) {
        auto device = [](const QScreen *s) {
            const QRect g = s->geometry();
            const qreal r = s->devicePixelRatio();
            return QRect(g.topLeft(),
                         QSize(int(std::lround(g.width() * r)), int(std::lround(g.height() * r))));
        };
        rects << device(primary);
        for (const QScreen *s : QGuiApplication::screens())
            if (s != primary)
                rects << device(s);
    }
    if (rects.isEmpty())
        rects << QRect(0, 0, 640, 480);
    ScreenLayout layout;
    layout.primary = toRect(rects.takeFirst());
    for (const QRect &r : rects)
        layout.others.push_back(toRect(r));
    return layout;
}

void X11SetGeometry(quint32 window, const QRect &rect) {
    xcb_connection_t *c = X11Connection();
    if (!c || window == 0)
        return;
    const uint32_t values[] = {uint32_t(int32_t(rect.x())), uint32_t(int32_t(rect.y())),
                               uint32_t(std::max(1, rect.width())),
                               uint32_t(std::max(1, rect.height()))};
    xcb_configure_window(c, window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(c);
}

void X11StackBelow(quint32 window, quint32 above) {
    xcb_connection_t *c = X11Connection();
    if (!c || window == 0 || above == 0)
        return;
    const uint32_t values[] = {above, XCB_STACK_MODE_BELOW};
    xcb_configure_window(c, window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE,
                         values);
    xcb_flush(c);
}

} // namespace tavrin
