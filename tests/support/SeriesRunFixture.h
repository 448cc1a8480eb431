#pragma once

#include "support/FrameFixture.h"

#include "platform/controls/Timer.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

// A shown frame whose continuous runs write into a private "series" folder, over a fake screen
// that shows a new picture at every grab, so that no tick is dropped as a near-duplicate.
class SeriesRunFixture : public ::testing::Test {
protected:
    ScopedTempCurrentDir cwd;
    FrameFixture fixture{cwd.File("tessora.ini")};
    FrameWindow &frame = *fixture.frame;
    FakeServices &fakes = fixture.fakes;
    const QString series = QDir::toNativeSeparators(cwd.File("series")) + QDir::separator();
    int shade = 0;

    void SetUp() override {
        QDir().mkpath(series);
        fakes.screen.screen = QImage(1920, 1080, QImage::Format_RGB32);
        fakes.screen.screen.fill(Qt::darkCyan);
        fakes.screen.onGrab = [this] { fakes.screen.screen.fill(QColor(shade++ % 256, 0, 90)); };
        frame.SaveDir_SeriesCapture = series;
        frame.show();
        QCoreApplication::processEvents();
    }
    // One tick as the timer delivers it (through the same connection).
    void Tick(qint64 afterMs = 1000) {
        fakes.clock.Advance(afterMs);
        emit frame.Run().TickTimer().Timer();
    }
};
