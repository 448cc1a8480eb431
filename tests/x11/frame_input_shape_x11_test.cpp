// The frame's input shape on a real X server: the same outline as its shape, so that where a
// compositor picks the window under the pointer (XWayland passes on the input shape only) clicks
// in the inside reach the windows beneath as they do on X11.
#include "support/FrameFixture.h"
#include "support/QtPrinters.h"

#include <QGuiApplication>
#include <QRegion>
#include <QTest>
#include <gtest/gtest.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

namespace {

xcb_connection_t *Connection() {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

QRegion ShapeOf(const QWidget &window, xcb_shape_kind_t kind) {
    xcb_connection_t *c = Connection();
    const auto cookie = xcb_shape_get_rectangles(c, xcb_window_t(window.winId()), kind);
    xcb_shape_get_rectangles_reply_t *reply = xcb_shape_get_rectangles_reply(c, cookie, nullptr);
    QRegion region;
    if (!reply)
        return region;
    const xcb_rectangle_t *rects = xcb_shape_get_rectangles_rectangles(reply);
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply); ++i)
        region += QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
    free(reply);
    return region;
}

class FrameInputShapeTest : public ::testing::Test {
protected:
    FrameInputShapeTest() {
        frame.setGeometry(300, 200, 900, 500);
        frame.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
    }
    // Both outlines as the server holds them, once it has the frame's size.
    void ExpectInputFollowsShape(QSize size) {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return ShapeOf(frame, XCB_SHAPE_SK_BOUNDING).boundingRect().size() == size; },
            10000));
        const QRegion shape = ShapeOf(frame, XCB_SHAPE_SK_BOUNDING);
        const QRegion input = ShapeOf(frame, XCB_SHAPE_SK_INPUT);
        EXPECT_EQ(input, shape);
        EXPECT_FALSE(input.contains(frame.ClientRect().center()));
        EXPECT_TRUE(input.contains(frame.strip->geometry().center()));
        EXPECT_TRUE(input.contains(QPoint(0, 0)));
    }

    ScopedTempCurrentDir cwd;
    FrameFixture fixture{cwd.File("tessora.ini")};
    FrameWindow &frame = *fixture.frame;
};

TEST_F(FrameInputShapeTest, InputHasTheShapesOutlineFromTheFirstShowingAndAfterAResize) {
    ExpectInputFollowsShape(QSize(900, 500));
    frame.resize(700, 400);
    ExpectInputFollowsShape(QSize(700, 400));
}

} // namespace
