#include "core/PlatformError.h"
#include "fakes/FakeServices.h"
#include "session/BeneathStripGrab.h"

#include <QPainter>
#include <QWidget>
#include <cstdint>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

const QRect kArea(100, 200, 400, 120);
constexpr int kStripHeight = 38;

QImage Look() {
    QImage look(kArea.width(), kStripHeight, QImage::Format_RGB32);
    look.fill(QColor(240, 240, 240));
    QPainter painter(&look);
    for (int left = 20; left < kArea.width() - 40; left += 60)
        painter.fillRect(left, 4, 30, 30, QColor(66, 192, 251));
    return look;
}

QImage Desktop() {
    QImage desktop(1920, 1080, QImage::Format_RGB32);
    for (int y = 0; y < desktop.height(); ++y)
        for (int x = 0; x < desktop.width(); ++x)
            desktop.setPixel(x, y, qRgb(x % 253, y % 239, (x * 5 + y * 3) % 256));
    return desktop;
}

// The desktop with the strip still drawn over the bottom rows of the area (columns from left on).
QImage WithStrip(const QImage &desktop, int left = 0) {
    QImage screen = desktop;
    QPainter(&screen).drawImage(
        QPoint(kArea.left() + left, kArea.top() + kArea.height() - kStripHeight), Look(),
        QRect(left, 0, kArea.width() - left, kStripHeight));
    return screen;
}

class BeneathStripGrabTest : public ::testing::Test {
protected:
    FakeScreen screen;
    QWidget frame;
    const QImage desktop = Desktop();
};

TEST_F(BeneathStripGrabTest, WaitsUntilTheStripHasLeftTheScreen) {
    screen.screen = WithStrip(desktop);
    int syncsAtFirstGrab = -1;
    screen.onGrab = [&] {
        if (syncsAtFirstGrab < 0)
            syncsAtFirstGrab = screen.syncs;
        // The window manager and the compositor have caught up by the fourth look.
        if (screen.grabs.size() == 4)
            screen.screen = desktop;
    };
    const QImage picture = GrabBeneathStrip(screen, frame, kArea, {Look()}, 5s);
    EXPECT_EQ(syncsAtFirstGrab, 1);
    EXPECT_EQ(screen.grabs.size(), 4u);
    EXPECT_EQ(picture, desktop.copy(kArea));
}

TEST_F(BeneathStripGrabTest, RaisesWhenTheStripIsStillShownAtTheDeadline) {
    // Even a part of it: the window beneath redrew only the left of what the strip uncovered.
    screen.screen = WithStrip(desktop, 200);
    try {
        GrabBeneathStrip(screen, frame, kArea, {Look()}, 50ms);
        FAIL() << "a picture with the strip was returned";
    } catch (const EPlatformError &error) {
        EXPECT_TRUE(error.Message().contains(QStringLiteral("保存していません")));
    }
    EXPECT_GT(screen.grabs.size(), 1u);
}

TEST_F(BeneathStripGrabTest, PlainStretchesOfTheStripsColourAreTheScreenAtTheDeadline) {
    // A desktop of exactly the strip's grey cannot be told from the strip's bare margin.
    QImage grey = desktop;
    QPainter(&grey).fillRect(kArea, QColor(240, 240, 240));
    screen.screen = grey;
    EXPECT_EQ(GrabBeneathStrip(screen, frame, kArea, {Look()}, 50ms), grey.copy(kArea));
}

TEST_F(BeneathStripGrabTest, UnderACompositorThatFollowsShapesTheWindowManagersBlackIsWaitedOut) {
    // The black fill of the window manager's frame where the strip was, shown for the first
    // looks; a desktop that is black there itself is the screen at the deadline.
    QImage blackBand = desktop;
    QPainter(&blackBand)
        .fillRect(kArea.left(), kArea.bottom() + 1 - kStripHeight, kArea.width(), kStripHeight,
                  Qt::black);
    constexpr size_t kAlways = SIZE_MAX;
    const struct {
        const char *what;
        bool waitsForCompositor;
        size_t blackLooks; // then the desktop
        bool blackSaved;
        size_t looks; // kAlways: until the deadline
    } cases[] = {
        {"picom, the fill gone at the fourth look", true, 3, false, 4},
        {"picom, a desktop black there", true, kAlways, true, kAlways},
        {"no compositor: black is the screen", false, 3, true, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FakeScreen fake;
        fake.screen = blackBand;
        fake.onGrab = [&] {
            if (c.blackLooks != kAlways && fake.grabs.size() == c.blackLooks + 1)
                fake.screen = desktop;
        };
        HiddenStrip hidden{Look()};
        hidden.waitsForCompositor = c.waitsForCompositor;
        const QImage picture = GrabBeneathStrip(fake, frame, kArea, hidden, 100ms);
        EXPECT_EQ(picture, (c.blackSaved ? blackBand : desktop).copy(kArea));
        if (c.looks == kAlways)
            EXPECT_GT(fake.grabs.size(), 1u);
        else
            EXPECT_EQ(fake.grabs.size(), c.looks);
    }
}

} // namespace
