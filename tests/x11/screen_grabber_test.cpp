#include "platform/x11/XcbScreenGrabber.h"

#include "core/PlatformError.h"
#include "platform/x11/XcbConnection.h"
#include "platform/x11/XcbReply.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>

// Readable test names and failure messages for the transport parameter.
static void PrintTo(XcbRootReader::Transport transport, std::ostream *out) {
    *out << (transport == XcbRootReader::Transport::SharedMemory ? "SharedMemory" : "GetImage");
}

namespace {

using Transport = XcbScreenGrabber::Transport;

constexpr int kShowDeadlineMs = 10000;

// Every pixel differs from every other (x and y are below 2048), so a shifted, mirrored or
// byte-swapped copy cannot match.
QImage DistinctPicture(QSize size, quint32 seed) {
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, 0xff000000u | ((quint32(y) << 11 | quint32(x)) ^ seed));
    return picture;
}

QImage White(QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    return picture;
}

// Compares the stored words, so an alpha byte other than 0xff counts as a difference.
std::string FirstDifference(const QImage &actual, const QImage &expected) {
    if (actual.size() != expected.size() || actual.format() != expected.format())
        return "size or format differs";
    for (int y = 0; y < actual.height(); ++y) {
        auto *a = reinterpret_cast<const quint32 *>(actual.constScanLine(y));
        auto *e = reinterpret_cast<const quint32 *>(expected.constScanLine(y));
        for (int x = 0; x < actual.width(); ++x) {
            if (a[x] != e[x])
                return QString("pixel (%1, %2) is %3, expected %4")
                    .arg(x)
                    .arg(y)
                    .arg(a[x], 8, 16, QChar('0'))
                    .arg(e[x], 8, 16, QChar('0'))
                    .toStdString();
        }
    }
    return "";
}

// A borderless window outside the window manager's control, so it sits exactly where it is put.
class PictureWindow : public QWidget {
public:
    explicit PictureWindow(QImage picture)
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                               Qt::WindowStaysOnTopHint),
          picture_(std::move(picture)) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFixedSize(picture_.size());
    }
    void SetPicture(QImage picture) {
        picture_ = std::move(picture);
        update();
    }
    const QImage &picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, picture_);
    }

private:
    QImage picture_;
};

class ScopedUnsetEnv {
public:
    explicit ScopedUnsetEnv(const char *name)
        : name_(name), wasSet_(qEnvironmentVariableIsSet(name)), value_(qgetenv(name)) {
        qunsetenv(name);
    }
    ~ScopedUnsetEnv() {
        if (wasSet_)
            qputenv(name_, value_);
    }

private:
    const char *name_;
    bool wasSet_;
    QByteArray value_;
};

QSize ScreenSize() {
    return QGuiApplication::primaryScreen()->geometry().size();
}

// Polls until the grab of `rect` is `expected`; returns the last difference on timeout.
std::string WaitUntilGrabbed(ScreenGrabber &grabber, const QRect &rect, const QImage &expected) {
    std::string difference;
    const bool grabbed = QTest::qWaitFor(
        [&] {
            difference = FirstDifference(grabber.Grab(rect), expected);
            return difference.empty();
        },
        kShowDeadlineMs);
    return grabbed ? "" : difference;
}

std::string ShowAt(PictureWindow &window, ScreenGrabber &grabber, QPoint position) {
    window.move(position);
    window.show();
    return WaitUntilGrabbed(grabber, QRect(position, window.size()), window.picture());
}

class ScreenGrabberTest : public ::testing::TestWithParam<Transport> {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        // Logical and device pixels coincide, so the window's position is its place on the root.
        ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 1.0);
    }

    XcbScreenGrabber grabber{GetParam()};
    PictureWindow window{DistinctPicture({200, 120}, 0)};
};

TEST_P(ScreenGrabberTest, GrabsTheShownPixelsExactlyByTheRequestedTransport) {
    EXPECT_EQ(ShowAt(window, grabber, {137, 91}), "");
    EXPECT_EQ(grabber.CurrentTransport(), GetParam());
}

// The server leaves the unused top byte as it finds it (zero for the bare root window); an RGB32
// picture must have it at 0xff.
TEST_P(ScreenGrabberTest, EveryPixelOfTheBareScreenIsOpaque) {
    const QImage screen = grabber.Grab(QRect(QPoint(0, 0), ScreenSize()));
    ASSERT_EQ(screen.size(), ScreenSize());
    ASSERT_EQ(screen.format(), QImage::Format_RGB32);
    qsizetype translucent = 0;
    for (int y = 0; y < screen.height(); ++y) {
        auto *row = reinterpret_cast<const quint32 *>(screen.constScanLine(y));
        for (int x = 0; x < screen.width(); ++x)
            translucent += (row[x] >> 24) != 0xff;
    }
    EXPECT_EQ(translucent, 0);
}

// A grab of most of the screen, in one piece, holds every pixel where it was.
TEST_P(ScreenGrabberTest, LargeGrabIsExact) {
    PictureWindow wide(DistinctPicture({ScreenSize().width(), 900}, 0x2a5a5a));
    EXPECT_EQ(ShowAt(wide, grabber, {0, 100}), "");
}

// The part of the rectangle beyond the screen's edge is white, the part on it is the screen.
TEST_P(ScreenGrabberTest, RectanglePartlyOffScreenIsWhiteOutside) {
    const QSize screen = ScreenSize();
    const QSize size = window.size();
    const struct {
        const char *edge;
        QPoint windowAt;
        QPoint grabOffset;
    } cases[] = {
        {"left and top", {0, 0}, {-13, -7}},
        {"right", {screen.width() - size.width(), 40}, {21, 0}},
        {"bottom", {60, screen.height() - size.height()}, {0, 9}},
        {"right and bottom",
         {screen.width() - size.width(), screen.height() - size.height()},
         {150, 100}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.edge);
        ASSERT_EQ(ShowAt(window, grabber, c.windowAt), "");
        const QRect rect(c.windowAt + c.grabOffset, size);
        QImage expected = White(size);
        QPainter(&expected).drawImage(-c.grabOffset, window.picture());
        EXPECT_EQ(FirstDifference(grabber.Grab(rect), expected), "");
    }
}

TEST_P(ScreenGrabberTest, RectangleWhollyOffScreenIsWhite) {
    const QSize screen = ScreenSize();
    for (const QRect &rect :
         {QRect(-300, -200, 100, 80), QRect(-50, -50, 50, 50), QRect(screen.width(), 0, 40, 30),
          QRect(10, screen.height() + 5, 40, 30)}) {
        SCOPED_TRACE(QString("%1,%2 %3x%4")
                         .arg(rect.x())
                         .arg(rect.y())
                         .arg(rect.width())
                         .arg(rect.height())
                         .toStdString());
        EXPECT_EQ(FirstDifference(grabber.Grab(rect), White(rect.size())), "");
    }
}

// Callers keep pictures (the reference for the next comparison) while grabbing again.
TEST_P(ScreenGrabberTest, EarlierPicturesStayUnchangedByLaterGrabs) {
    const QPoint at(300, 200);
    const QRect rect(at, window.size());
    const QImage first = window.picture();
    const QImage second = DistinctPicture(window.size(), 0x5a5a5a);
    ASSERT_EQ(ShowAt(window, grabber, at), "");
    const QImage grabbedFirst = grabber.Grab(rect);
    window.SetPicture(second);
    ASSERT_EQ(WaitUntilGrabbed(grabber, rect, second), "");
    const QImage grabbedSecond = grabber.Grab(rect);
    window.SetPicture(first);
    ASSERT_EQ(WaitUntilGrabbed(grabber, rect, first), "");
    for (int i = 0; i < 5; ++i)
        grabber.Grab(QRect(0, 0, 640, 480));

    EXPECT_EQ(FirstDifference(grabbedFirst, first), "");
    EXPECT_EQ(FirstDifference(grabbedSecond, second), "");
}

TEST_P(ScreenGrabberTest, PictureOutlivesTheGrabber) {
    QImage picture;
    {
        XcbScreenGrabber shortLived(GetParam());
        ASSERT_EQ(ShowAt(window, shortLived, {50, 60}), "");
        picture = shortLived.Grab(QRect({50, 60}, window.size()));
    }
    EXPECT_EQ(FirstDifference(picture, window.picture()), "");
}

// Another client that covers the screen with a window and fills it with one colour, then the
// other, as fast as the server lets it, over its own connection and thread.
class FlickeringScreen {
public:
    static constexpr quint32 kColours[2] = {0xff2060a0u, 0xffe0c020u};

    FlickeringScreen() : connection_(XcbConnection::Open()) {
        if (!connection_)
            return;
        xcb_connection_t *c = connection_->get();
        const xcb_screen_t &screen = connection_->screen();
        window_ = xcb_generate_id(c);
        const uint32_t attributes[] = {kColours[0] & 0xffffffu, 1};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, screen.root, 0, 0,
                          screen.width_in_pixels, screen.height_in_pixels, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen.root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, attributes);
        xcb_map_window(c, window_);
        for (int i = 0; i < 2; ++i) {
            gcs_[i] = xcb_generate_id(c);
            const uint32_t foreground = kColours[i] & 0xffffffu;
            xcb_create_gc(c, gcs_[i], window_, XCB_GC_FOREGROUND, &foreground);
        }
        RoundTrip();
        thread_ = std::thread([this] { Run(); });
    }
    ~FlickeringScreen() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    bool running() const { return thread_.joinable(); }
    int fills() const { return fills_; }

private:
    void Run() {
        xcb_connection_t *c = connection_->get();
        const xcb_screen_t &screen = connection_->screen();
        const xcb_rectangle_t all = {0, 0, screen.width_in_pixels, screen.height_in_pixels};
        while (!stop_ && !connection_->IsBroken()) {
            // A few fills in flight keep the server busy with this client; the round trip keeps
            // the queue short enough for the stop to be seen at once. An odd number of them
            // leaves the other colour on the screen after every batch.
            for (int i = 0; i < 3; ++i)
                xcb_poly_fill_rectangle(c, window_, gcs_[fills_++ % 2], 1, &all);
            RoundTrip();
        }
    }
    void RoundTrip() {
        xcb_connection_t *c = connection_->get();
        XcbReply<xcb_get_input_focus_reply_t> reply(
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }

    std::shared_ptr<XcbConnection> connection_;
    xcb_window_t window_ = 0;
    xcb_gcontext_t gcs_[2] = {};
    std::atomic<bool> stop_ = false;
    std::atomic<int> fills_ = 0;
    std::thread thread_;
};

// Each picture is one moment of the screen, however busy another client keeps the server: a
// picture read in pieces would join two colours.
TEST_P(ScreenGrabberTest, EveryPictureIsOneMomentWhileAnotherClientRepaints) {
    FlickeringScreen flicker;
    ASSERT_TRUE(flicker.running());
    const QRect screen(QPoint(0, 0), ScreenSize());
    // Reading through the socket is slower: fewer pictures for the same time.
    const int pictures = GetParam() == Transport::SharedMemory ? 150 : 40;
    int torn = 0, seen[2] = {0, 0};
    std::string firstTear;
    for (int i = 0; i < pictures; ++i) {
        const QImage picture = grabber.Grab(screen);
        ASSERT_EQ(picture.size(), screen.size());
        const quint32 colour = *reinterpret_cast<const quint32 *>(picture.constScanLine(0));
        ASSERT_TRUE(colour == FlickeringScreen::kColours[0] ||
                    colour == FlickeringScreen::kColours[1])
            << std::hex << colour;
        ++seen[colour == FlickeringScreen::kColours[1]];
        for (int y = 0; y < picture.height(); ++y) {
            auto *row = reinterpret_cast<const quint32 *>(picture.constScanLine(y));
            if (std::any_of(row, row + picture.width(), [&](quint32 p) { return p != colour; })) {
                if (torn++ == 0)
                    firstTear =
                        "picture " + std::to_string(i) + " changes at row " + std::to_string(y);
                break;
            }
        }
    }
    EXPECT_EQ(torn, 0) << torn << " of " << pictures << " torn; first: " << firstTear;
    // Both colours were caught, so the screen did change between the pictures.
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(flicker.fills(), pictures);
}

INSTANTIATE_TEST_SUITE_P(Transports, ScreenGrabberTest,
                         ::testing::Values(Transport::SharedMemory, Transport::GetImage),
                         [](const auto &test) { return ::testing::PrintToString(test.param); });

// The grab right after hiding a window must not see it, though Qt sends the unmapping on its
// own connection and the grab goes over another.
TEST(ScreenGrabberSync, GrabAfterSyncDoesNotSeeAHiddenWindow) {
    XcbScreenGrabber grabber;
    PictureWindow window(DistinctPicture({200, 120}, 0x333333));
    const QRect rect(QPoint(400, 300), window.size());
    for (int round = 0; round < 5; ++round) {
        ASSERT_EQ(ShowAt(window, grabber, rect.topLeft()), "");
        window.hide();
        grabber.SyncWithWindowSystem();
        EXPECT_NE(FirstDifference(grabber.Grab(rect), window.picture()), "") << "round " << round;
    }
}

// Without an X server a grab is an error, never a white picture; the grabber connects on first
// use once a server is named.
TEST(ScreenGrabberWithoutServer, RaisesAnErrorAndConnectsOnFirstUseOnceAServerIsNamed) {
    PictureWindow window(DistinctPicture({120, 80}, 0x777777));
    const QRect rect(QPoint(500, 100), window.size());
    auto unset = std::make_unique<ScopedUnsetEnv>("DISPLAY");
    XcbScreenGrabber grabber;
    EXPECT_THROW(grabber.Grab(rect), EPlatformError);
    EXPECT_EQ(grabber.CurrentTransport(), std::nullopt);
    grabber.SyncWithWindowSystem();

    unset.reset();
    EXPECT_EQ(ShowAt(window, grabber, rect.topLeft()), "");
}

// The device position of a native window, as the server has it.
TEST(ScreenGrabberWindowOrigin, IsWhereTheWindowIsOnTheScreen) {
    XcbScreenGrabber grabber;
    PictureWindow window(DistinctPicture({120, 80}, 0x123456));
    ASSERT_EQ(ShowAt(window, grabber, {421, 233}), "");
    EXPECT_EQ(grabber.WindowOrigin(window.winId()), QPoint(421, 233));
}

} // namespace
