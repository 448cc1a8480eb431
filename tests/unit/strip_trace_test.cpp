#include "capture/StripTrace.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

constexpr int kWidth = 1044, kHeight = 38;
const QColor kStripGrey(240, 240, 240);

// A strip like the real one: plain grey margins around a centred row of coloured icons.
QImage StripLook() {
    QImage look(kWidth, kHeight, QImage::Format_RGB32);
    look.fill(kStripGrey);
    QPainter painter(&look);
    for (int i = 0; i < 10; ++i) {
        const int left = 197 + i * 65;
        painter.fillRect(left + 14, 3, 32, 32, QColor(66, 192, 251));
        painter.fillRect(left + 20, 9, 20, 20, QColor(20 * i, 40, 120));
        painter.setPen(QColor(160, 160, 160));
        painter.drawLine(left + 60, 4, left + 60, 33);
    }
    return look;
}

// A busy desktop: no pixel repeats along a row.
QImage Desktop() {
    QImage desktop(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            desktop.setPixel(x, y, qRgb(x % 256, (x / 256) * 50 + y, (x * 3 + y * 5) % 256));
    return desktop;
}

QImage Uniform(const QColor &colour) {
    QImage picture(kWidth, kHeight, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// base with the columns [left, right) taken from over.
QImage Patched(QImage base, const QImage &over, int left, int right) {
    QPainter(&base).drawImage(QRect(left, 0, right - left, kHeight), over,
                              QRect(left, 0, right - left, kHeight));
    return base;
}

struct TraceCase {
    const char *name;
    QImage screen;
    StripTrace expected;
};

class StripTraceTest : public ::testing::TestWithParam<TraceCase> {};

TEST_P(StripTraceTest, JudgesWhatTheScreenStillShowsOfTheStrip) {
    EXPECT_EQ(FindStripTrace(GetParam().screen, StripLook()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StripTraceTest,
    ::testing::Values(
        TraceCase{"whole_strip", StripLook(), StripTrace::Visible},
        TraceCase{"desktop", Desktop(), StripTrace::None},
        // Another window has redrawn the left part only: the icons on the right are left over.
        TraceCase{"strip_left_on_the_right", Patched(StripLook(), Desktop(), 0, 600),
                  StripTrace::Visible},
        // One icon drawn differently (the button under the pointer) hides none of the others.
        TraceCase{"one_icon_highlighted",
                  Patched(StripLook(), Uniform(QColor(200, 230, 255)), 200, 260),
                  StripTrace::Visible},
        // A desktop of exactly the strip's grey: alike in plain stretches, never in drawing.
        TraceCase{"desktop_in_the_strips_grey", Uniform(kStripGrey), StripTrace::PlainOnly},
        // Only the plain margin is left over.
        TraceCase{"plain_margin_left_over", Patched(Desktop(), StripLook(), 0, 150),
                  StripTrace::PlainOnly},
        // Nearly the strip's colours but not exactly (a compositor dimming it) is not the strip.
        TraceCase{"dimmed_strip", Uniform(QColor(236, 236, 236)), StripTrace::None},
        TraceCase{"empty_screen", QImage(), StripTrace::None}),
    [](const auto &test) { return std::string(test.param.name); });

TEST(StripTraceFormats, IgnoresTheAlphaByteAndComparesDifferentSizesOnTheirCommonPart) {
    QImage screen = StripLook().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < screen.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(screen.scanLine(y));
        for (int x = 0; x < screen.width(); ++x)
            row[x] &= 0x00ffffff;
    }
    EXPECT_EQ(FindStripTrace(screen, StripLook()), StripTrace::Visible);
    EXPECT_EQ(FindStripTrace(StripLook().copy(0, 0, kWidth, kHeight - 1), StripLook()),
              StripTrace::Visible);
}

} // namespace
