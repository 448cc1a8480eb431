// A continuous run as a whole process, without the frame, for timing the grabs of a Wayland
// session's screen cast and for checking their pictures by hand:
//   screencast_run [--screenshots] X,Y,W,H INTERVAL_MS COUNT OUTDIR [SETTINGS_FILE]
// Starts a run with the program's grabber (which opens the portal's screen cast when the interval
// is shorter than a screenshot takes), grabs the rectangle COUNT times every INTERVAL_MS, writes
// OUTDIR/grab-N.png, and prints each grab's time in milliseconds, one a line. SETTINGS_FILE keeps
// the permission as the program's settings file does. --screenshots tells the grabber the run is
// slow, so that every grab is a screenshot, for comparison.
#include "capture/ImageFile.h"
#include "core/PlatformError.h"
#include "platform/ScreenGrabber.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRect>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

int main(int argc, char **argv) {
    const QCoreApplication application(argc, argv);
    const bool screenshots = argc > 1 && std::strcmp(argv[1], "--screenshots") == 0;
    if (screenshots) {
        --argc;
        ++argv;
    }
    int x = 0, y = 0, width = 0, height = 0, interval = 0, count = 0;
    if (argc < 5 || argc > 6 || std::sscanf(argv[1], "%d,%d,%d,%d", &x, &y, &width, &height) != 4 ||
        std::sscanf(argv[2], "%d", &interval) != 1 || std::sscanf(argv[3], "%d", &count) != 1 ||
        width <= 0 || height <= 0 || interval <= 0 || count <= 0) {
        std::fprintf(stderr, "usage: screencast_run [--screenshots] X,Y,W,H INTERVAL_MS COUNT "
                             "OUTDIR [SETTINGS_FILE]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[4]);
    const QString settings = argc == 6 ? QString::fromLocal8Bit(argv[5]) : QString();
    try {
        auto grabber = CreateScreenGrabber();
        const std::chrono::milliseconds told =
            screenshots ? std::chrono::milliseconds(std::chrono::hours(1))
                        : std::chrono::milliseconds(interval);
        grabber->RunStarted(told, settings);
        // The portal's answers come through the event loop; the grabs start on the open stream.
        QElapsedTimer opening;
        opening.start();
        while (grabber->RunStreamOpening() && opening.elapsed() < 100000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const auto start = std::chrono::steady_clock::now();
        for (int n = 0; n < count; ++n) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(interval) * (n + 1));
            QElapsedTimer took;
            took.start();
            const QImage picture = grabber->Grab(QRect(x, y, width, height));
            std::printf("%.1f\n", took.nsecsElapsed() / 1e6);
            std::fflush(stdout);
            SaveImageAs(picture, PngFormat,
                        QDir(folder).filePath(QStringLiteral("grab-%1.png").arg(n)));
        }
        grabber->RunEnded();
    } catch (const EPlatformError &error) {
        std::fprintf(stderr, "screencast_run: %s\n", qPrintable(error.Message()));
        return 1;
    }
    return 0;
}
