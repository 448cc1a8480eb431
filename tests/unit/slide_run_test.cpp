// Slide saving in the frame's continuous run: ignored regions, waiting until a picture settles,
// the run's record, and the strip's context menu that reaches them.
#include "support/SeriesRunFixture.h"

#include "core/UserTexts.h"
#include "frame/IgnoreRegionEditor.h"
#include "settings/SlideSettings.h"
#include "support/FolderHelpers.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

class SlideRunTest : public SeriesRunFixture {
protected:
    QStringList Pictures() const {
        return QDir(series).entryList({"*.png"}, QDir::Files, QDir::Name);
    }
    QRgb SavedColour(const QString &name) const {
        return QImage(series + name).pixel(0, 0) & 0xffffff;
    }
    // Runs one tick per colour in steps, the whole screen showing that colour.
    void TicksShowing(const std::vector<QRgb> &steps) {
        for (QRgb colour : steps) {
            fakes.screen.onGrab = [this, colour] { fakes.screen.screen.fill(colour); };
            Tick(500);
        }
    }
    void SetUp() override {
        SeriesRunFixture::SetUp();
        frame.SaveSeriesCaptureToSubDir = false;
        frame.AutoSaveIntarval = 500;
        // The cases here tell slides apart by colours a level or a few apart: they pin the exact
        // test, which a tolerance of 0 keeps in slide runs too.
        frame.Slides.GridPointTolerance = 0;
    }
};

TEST_F(SlideRunTest, AChangeInsideAnIgnoredRegionKeepsNoNewPicture) {
    // A clock in the capture's top-left corner ticks at every grab; the rest stands still.
    fakes.screen.screen.fill(qRgb(20, 40, 60));
    fakes.screen.onGrab = [this] {
        const QPoint corner = fakes.screen.grabs.back().topLeft();
        fakes.screen.screen.fill(qRgb(20, 40, 60));
        QPainter(&fakes.screen.screen)
            .fillRect(QRect(corner + QPoint(20, 20), QSize(30, 15)), QColor(shade++ % 256, 0, 0));
    };
    struct Case {
        const char *name;
        QList<QRect> ignored;
        int pictures;
    };
    const Case cases[] = {
        {"nothing ignored: every tick is new", {}, 5},
        {"the clock ignored: the first picture only", {QRect(10, 10, 60, 40)}, 1},
        {"a region beside the clock hides nothing", {QRect(100, 10, 60, 40)}, 5},
        {"a region read from far outside the frame hides nothing",
         IgnoreRegionsFromText("2147483000,0,1000,2000;9000,0,50,50"), 5},
    };
    for (const Case &c : cases) {
        for (const QString &name : Pictures())
            QFile::remove(series + name);
        frame.Run().PrevImage = QImage();
        frame.SetIgnoreRegions(c.ignored);
        frame.SeriesCaptureClicked(nullptr);
        for (int i = 0; i < 5; ++i)
            Tick(500);
        frame.SeriesCaptureClicked(nullptr);
        EXPECT_EQ(Pictures().size(), c.pictures) << c.name;
    }
}

TEST_F(SlideRunTest, ASlideBuiltInStepsIsKeptOnceFinishedAndARunEndingMidChangeKeepsItsLast) {
    frame.Slides.WaitUntilSettled = true;
    frame.Slides.SettleTicks = 3;
    frame.Slides.WriteRunRecord = true;
    const QRgb step1 = 0x101010, step2 = 0x202020, step3 = 0x303030;
    frame.SeriesCaptureClicked(nullptr);
    TicksShowing({step1, step2, step3, step3, step3});
    EXPECT_TRUE(Pictures().isEmpty()) << "kept before it settled";
    TicksShowing({step3});
    ASSERT_EQ(Pictures().size(), 1);
    EXPECT_EQ(SavedColour(Pictures()[0]), step3);
    TicksShowing({step3, step3});
    EXPECT_EQ(Pictures().size(), 1);
    // Stopped while the next slide is still changing: its last picture is kept.
    TicksShowing({0x404040, 0x505050});
    EXPECT_EQ(Pictures().size(), 1);
    fakes.clock.Advance(1);
    frame.SeriesCaptureClicked(nullptr);
    ASSERT_EQ(Pictures().size(), 2);
    EXPECT_EQ(SavedColour(Pictures()[1]), 0x505050u);
    EXPECT_EQ(frame.Run().PrevImage.pixel(0, 0) & 0xffffff, 0x505050u);
    // The record lists both, each with its similarity to the picture kept before it.
    const QList<QByteArray> lines = Contents(series + "tessora-run.csv").trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "file,captured,similarity,x,y,width,height");
    EXPECT_TRUE(lines[1].startsWith(Pictures()[0].toUtf8() + ",")) << lines[1].toStdString();
    EXPECT_EQ(lines[1].split(',')[2], "1"); // against the empty reference
    EXPECT_EQ(lines[2].split(',')[2], "1");
    const QRect area = fakes.screen.grabs.back();
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(",%1,%2,%3,%4")
                                      .arg(area.x())
                                      .arg(area.y())
                                      .arg(area.width())
                                      .arg(area.height())
                                      .toUtf8()));
    // A new run waits afresh: nothing is left over from the last.
    frame.SeriesCaptureClicked(nullptr);
    TicksShowing({0x606060});
    frame.SeriesCaptureClicked(nullptr);
    EXPECT_EQ(Pictures().size(), 3);
}

TEST_F(SlideRunTest, AScreenThatNeverSettlesStillKeepsPicturesAndTheHintSaysWhy) {
    frame.Slides.WaitUntilSettled = true;
    frame.Slides.SettleTicks = 3;
    const auto neverSettles = [this] {
        return frame.seriesCaptureButton->Hint().contains(UserTexts::SeriesNeverSettles());
    };
    frame.SeriesCaptureClicked(nullptr);
    // Noise: every tick unlike the last, for two bounded waits and a little more.
    std::vector<QRgb> noise;
    for (int i = 1; i <= 22; ++i)
        noise.push_back(qRgb(i * 10, 0, 0));
    TicksShowing(noise);
    ASSERT_EQ(Pictures().size(), 2);
    EXPECT_EQ(SavedColour(Pictures()[0]), qRgb(100, 0, 0) & 0xffffffu);
    EXPECT_EQ(SavedColour(Pictures()[1]), qRgb(200, 0, 0) & 0xffffffu);
    EXPECT_TRUE(neverSettles()) << frame.seriesCaptureButton->Hint().toStdString();
    // Once the screen settles the slide is kept as usual and the hint is as before.
    TicksShowing({0x00ff00, 0x00ff00, 0x00ff00, 0x00ff00, 0x00ff00});
    ASSERT_EQ(Pictures().size(), 3);
    EXPECT_EQ(SavedColour(Pictures()[2]), 0x00ff00u);
    EXPECT_FALSE(neverSettles()) << frame.seriesCaptureButton->Hint().toStdString();
    frame.SeriesCaptureClicked(nullptr);
}

TEST_F(SlideRunTest, CodecNoiseKeepsNoNewPictureInSlideRunsOnlyAndARealChangeStillDoes) {
    // A still slide redrawn at every grab with a few levels of noise on every 13th pixel, as a
    // video decoder does; at the fifth tick a real change (a line of text) appears.
    struct Case {
        const char *name;
        bool settle;
        QList<QRect> ignored;
        int tolerance;
        int noise;
        int pictures;
    };
    const QList<QRect> corner{QRect(0, 0, 8, 8)};
    const int tolerance = SlideSettings::DefaultGridPointTolerance;
    const Case cases[] = {
        {"no slide options: compared exactly, every tick kept", false, {}, tolerance, 1, 8},
        {"ignored regions: the noise is alike", false, corner, tolerance, tolerance, 2},
        {"waiting until settled: the noise is alike", true, {}, tolerance, tolerance, 2},
        {"tolerance 0: compared exactly", false, corner, 0, 1, 8},
        {"noise past the tolerance is a change", false, corner, 3, 4, 8},
    };
    for (const Case &c : cases) {
        for (const QString &name : Pictures())
            QFile::remove(series + name);
        frame.Run().PrevImage = QImage();
        frame.Slides.WaitUntilSettled = c.settle;
        frame.Slides.SettleTicks = 1;
        frame.Slides.GridPointTolerance = c.tolerance;
        frame.SetIgnoreRegions(c.ignored);
        int tick = 0;
        fakes.screen.onGrab = [&] {
            ++tick;
            QImage &screen = fakes.screen.screen;
            screen.fill(qRgb(120, 130, 140));
            if (tick >= 5)
                QPainter(&screen).fillRect(
                    QRect(fakes.screen.grabs.back().topLeft() + QPoint(40, 40), QSize(300, 30)),
                    Qt::black);
            for (int y = 0; y < screen.height(); ++y)
                for (int x = (y + tick) % 13; x < screen.width(); x += 13) {
                    const int level = (x + y + tick) % 2 ? c.noise : -c.noise;
                    const QRgb p = screen.pixel(x, y);
                    screen.setPixel(x, y,
                                    qRgb(std::clamp(qRed(p) + level, 0, 255),
                                         std::clamp(qGreen(p) + level, 0, 255),
                                         std::clamp(qBlue(p) + level, 0, 255)));
                }
        };
        frame.SeriesCaptureClicked(nullptr);
        for (int i = 0; i < 8; ++i)
            Tick(500);
        frame.SeriesCaptureClicked(nullptr);
        EXPECT_EQ(Pictures().size(), c.pictures) << c.name;
    }
}

TEST_F(SlideRunTest, WithoutTheSimilarityTestEveryTickIsKeptAndNothingWaits) {
    frame.NotSaveSimilarImage = false;
    frame.Slides.WaitUntilSettled = true;
    frame.SeriesCaptureClicked(nullptr);
    TicksShowing({0x101010, 0x101010, 0x101010});
    EXPECT_EQ(Pictures().size(), 3);
    frame.SeriesCaptureClicked(nullptr);
    EXPECT_EQ(Pictures().size(), 3);
    EXPECT_FALSE(QFile::exists(series + "tessora-run.csv"));
}

TEST_F(SlideRunTest, ASingleCaptureNeitherHidesARunsFirstTickNorASlideOfARunningRun) {
    frame.SaveDir_SnglCapture = QDir::toNativeSeparators(cwd.File("single")) + QDir::separator();
    frame.SaveSingleCaptureToSubDir = false;
    const auto singleCaptureOf = [this](QRgb colour) {
        fakes.screen.onGrab = {};
        fakes.screen.screen.fill(colour);
        frame.SingleCaptureClicked(nullptr);
    };
    for (const bool settle : {false, true}) {
        for (const QString &name : Pictures())
            QFile::remove(series + name);
        frame.Slides.WaitUntilSettled = settle;
        frame.Slides.SettleTicks = 2;
        // A single capture, later a run over the very same screen.
        singleCaptureOf(0x101010);
        frame.SeriesCaptureClicked(nullptr);
        TicksShowing({0x101010, 0x101010, 0x101010});
        EXPECT_EQ(Pictures().size(), 1) << "settle " << settle << ": the run's first tick";
        // The next slide, taken by a single capture before the run's first tick sees it.
        singleCaptureOf(0x202020);
        TicksShowing({0x202020, 0x202020, 0x202020});
        EXPECT_EQ(Pictures().size(), 2) << "settle " << settle << ": a slide taken meanwhile";
        // A single capture while the run's picture of a new slide waits to settle.
        TicksShowing({0x303030});
        singleCaptureOf(0x303030);
        TicksShowing({0x303030, 0x303030});
        frame.SeriesCaptureClicked(nullptr);
        ASSERT_EQ(Pictures().size(), 3) << "settle " << settle << ": the waiting picture";
        EXPECT_EQ(SavedColour(Pictures()[2]), 0x303030u);
    }
}

// Presses the right button on the strip, optionally moves, releases, optionally presses and
// drags once more at once; returns the items of the menu if one opened (it is closed at once).
QStringList RightClickOnStrip(FrameWindow &frame, QPoint moveBy, QPoint thenDragBy = {}) {
    QWidget *strip = frame.strip;
    const QPoint at(5, 5);
    const auto send = [&](QEvent::Type type, QPoint local, Qt::MouseButton button,
                          Qt::MouseButtons buttons) {
        QMouseEvent event(type, local, strip->mapToGlobal(local), button, buttons, {});
        QCoreApplication::sendEvent(strip, &event);
    };
    QStringList items;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            for (QAction *action : menu->actions())
                if (!action->isSeparator())
                    items << action->text() + (action->isEnabled() ? "" : " (off)");
            menu->close();
        }
    });
    closer.start(10);
    send(QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    if (!moveBy.isNull())
        send(QEvent::MouseMove, at + moveBy, Qt::NoButton, Qt::RightButton);
    send(QEvent::MouseButtonRelease, at + moveBy, Qt::RightButton, Qt::NoButton);
    if (!thenDragBy.isNull()) {
        // The second press of a double click that drags.
        send(QEvent::MouseButtonDblClick, at, Qt::RightButton, Qt::RightButton);
        send(QEvent::MouseMove, at + thenDragBy, Qt::NoButton, Qt::RightButton);
        send(QEvent::MouseButtonRelease, at + thenDragBy, Qt::RightButton, Qt::NoButton);
    }
    QTest::qWait(QApplication::doubleClickInterval() + 300);
    return items;
}

TEST_F(SlideRunTest, ARightClickWithoutMovementOpensTheStripMenuAndADragStillMoves) {
    frame.AddStripMenuEntry({QStringLiteral("extra"), [] {}, {}, true});
    EXPECT_EQ(RightClickOnStrip(frame, {}),
              (QStringList{"無視する領域を設定…", "無視する領域をすべて消去 (off)",
                           "スライド保存のオプション…", "extra"}));
    QPoint before = frame.pos();
    EXPECT_TRUE(RightClickOnStrip(frame, QPoint(30, 20)).isEmpty());
    EXPECT_EQ(frame.pos(), before + QPoint(30, 20));
    // A click and at once a drag of the same button: the drag, no menu.
    before = frame.pos();
    EXPECT_TRUE(RightClickOnStrip(frame, {}, QPoint(-20, 10)).isEmpty());
    EXPECT_EQ(frame.pos(), before + QPoint(-20, 10));
}

TEST_F(SlideRunTest, EditingTakesTheInsideAndNothingIsCapturedUntilItEnds) {
    frame.SetIgnoreRegions({QRect(1, 2, 30, 40)});
    frame.BeginIgnoreRegionEditing();
    ASSERT_TRUE(frame.IgnoreRegionsEditing());
    EXPECT_TRUE(frame.mask().contains(frame.ClientRect().center()));
    const auto grabs = fakes.screen.grabs.size();
    frame.SeriesCaptureClicked(nullptr);
    Tick(500);
    EXPECT_EQ(fakes.screen.grabs.size(), grabs);
    EXPECT_TRUE(Pictures().isEmpty());
    // Esc ends it; the regions drawn meanwhile stay.
    auto *editor = frame.findChild<QWidget *>("IgnoreRegionEditor");
    QTest::mousePress(editor, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(editor, QPoint(160, 130));
    QTest::mouseRelease(editor, Qt::LeftButton, {}, QPoint(160, 130));
    QTest::mouseClick(editor, Qt::RightButton, {}, QPoint(10, 10)); // removes the first
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(frame.IgnoreRegionsEditing());
    EXPECT_FALSE(frame.mask().contains(frame.ClientRect().center()));
    EXPECT_EQ(frame.Slides.IgnoreRegions, QList<QRect>{QRect(100, 100, 61, 31)});
    Tick(500);
    EXPECT_EQ(Pictures().size(), 1);
    frame.ClearIgnoreRegions();
    EXPECT_TRUE(frame.Slides.IgnoreRegions.isEmpty());
}

TEST_F(SlideRunTest, TheEditingHintHidesNothingWhereThePointerIsOrARegionIsBeingDrawn) {
    fakes.screen.onGrab = {};
    fakes.screen.screen.fill(Qt::white);
    frame.BeginIgnoreRegionEditing();
    auto *editor = frame.findChild<IgnoreRegionEditor *>("IgnoreRegionEditor");
    ASSERT_NE(editor, nullptr);
    const int w = editor->width(), h = editor->height();
    ASSERT_GT(h, 150);
    const auto send = [editor](QEvent::Type type, QPoint at, Qt::MouseButton button,
                               Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, editor->mapToGlobal(at), button, buttons, {});
        QCoreApplication::sendEvent(editor, &event);
    };
    struct Case {
        const char *name;
        QPoint pointer;
        QPoint dragTo; // none when null
    };
    const Case cases[] = {
        {"a clock in the top-left corner", QPoint(20, 20), {}},
        {"the top-right corner", QPoint(w - 20, 12), {}},
        {"the bottom-left corner", QPoint(20, h - 20), {}},
        {"a clock drawn over along the top", QPoint(10, 10), QPoint(160, 60)},
        {"a face cam drawn over in the bottom corner", QPoint(w - 120, h - 90),
         QPoint(w - 10, h - 10)},
    };
    for (const Case &c : cases) {
        send(QEvent::MouseMove, c.pointer, Qt::NoButton, Qt::NoButton);
        QRect dragged(c.pointer, QSize(1, 1));
        if (!c.dragTo.isNull()) {
            send(QEvent::MouseButtonPress, c.pointer, Qt::LeftButton, Qt::LeftButton);
            send(QEvent::MouseMove, c.dragTo, Qt::NoButton, Qt::LeftButton);
            dragged = QRect(c.pointer, c.dragTo);
        }
        const QRect hint = editor->HintRect();
        EXPECT_TRUE(editor->rect().contains(hint)) << c.name;
        EXPECT_FALSE(hint.intersects(dragged)) << c.name;
        // What is drawn: the picture beneath stays plain under the pointer, the hint is there.
        const QImage drawn = editor->grab().toImage();
        EXPECT_EQ(drawn.pixel(c.pointer + QPoint(2, 2)) & 0xffffff, 0xffffffu) << c.name;
        EXPECT_NE(drawn.pixel(hint.topLeft() + QPoint(2, 2)) & 0xffffff, 0xffffffu) << c.name;
        if (!c.dragTo.isNull())
            send(QEvent::MouseButtonRelease, c.dragTo, Qt::LeftButton, Qt::NoButton);
    }
    frame.EndIgnoreRegionEditing();
}

} // namespace
