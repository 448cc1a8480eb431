// What waiting for the hidden strip to leave the screen costs per capture, on the desktop this
// runs under: strip_wait_cost [captures] [xterm]. The real frame is shown over a desktop picture
// (with "xterm", over an xterm full of text, which redraws what the strip uncovers); each
// capture hides the strip, waits until the screen shows what lies beneath (GrabBeneathStrip), and
// shows the strip again; the next capture starts once the strip is back on the screen, as when a
// person presses again. The desktop beneath is a picture on the root window. Prints the wait per
// capture (median, 90th percentile, maximum) beside one plain grab of the same area, which is all
// the capture cost before the wait.
//   scripts/in-own-x-session build/bench/strip_wait_cost 200 xterm
//   TESSORA_DESKTOP=picom scripts/in-own-x-session build/bench/strip_wait_cost 200
#include "bench/DesktopPicture.h"
#include "capture/StripTrace.h"
#include "frame/FrameWindow.h"
#include "platform/PlatformServices.h"
#include "platform/ScreenGrabber.h"
#include "session/BeneathStripGrab.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double Milliseconds(qint64 nanoseconds) {
    return double(nanoseconds) / 1e6;
}

void PrintSpread(const char *what, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::printf("%-24s median %7.2f ms   p90 %7.2f ms   max %7.2f ms\n", what,
                values[values.size() / 2], values[values.size() * 9 / 10], values.back());
}

// Runs the event loop until done() or the time is up.
template <class Done> bool Await(Done done, int milliseconds = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "strip_wait_cost needs an X server: DISPLAY is not set\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    PlatformServices platform;
    QApplication app(argc, argv);
    const int captures = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
    const bool overXterm = argc > 2 && QString::fromLocal8Bit(argv[2]) == QStringLiteral("xterm");
    QTemporaryDir folder;
    Services services = platform.Get(folder.filePath(QStringLiteral("tessora.ini")));
    ScreenGrabber &screen = services.screen;

    // The desktop picture lies on the root window, set by feh (which also tells compositors
    // about it); a window of this process beneath the frame could not redraw while it waits.
    const QString desktopPath = folder.filePath(QStringLiteral("desktop.png"));
    MakeDesktopPicture(1920, 1080, 9).save(desktopPath);
    if (QProcess::execute(QStringLiteral("feh"), {QStringLiteral("--no-fehbg"),
                                                  QStringLiteral("--bg-center"), desktopPath}) !=
        0) {
        std::fprintf(stderr, "feh could not set the desktop picture\n");
        return 2;
    }
    FrameWindow frame(services);
    frame.show();
    Await([] { return false; }, 1000);

    const qreal ratio = frame.devicePixelRatioF();
    const QRect client = frame.ClientRect();
    const QRect area(frame.mapToGlobal(client.topLeft()) * ratio, client.size() * ratio);
    const QImage look = DrawnStripLook(*frame.strip);
    const QRect strip(area.left(), area.bottom() + 1 - look.height(), area.width(), look.height());
    const auto stripShown = [&] {
        return FindStripTrace(screen.Grab(strip), look) == StripTrace::Visible;
    };
    if (!Await(stripShown)) {
        std::fprintf(stderr, "the strip never appeared on the screen\n");
        return 1;
    }
    // Lines of text from above the strip to below it, the strip's left end over the desktop.
    QProcess xterm;
    if (overXterm) {
        const QString geometry = QStringLiteral("140x24+%1+%2")
                                     .arg(strip.left() / ratio + 60)
                                     .arg(strip.top() / ratio - 150);
        xterm.start(QStringLiteral("xterm"),
                    {QStringLiteral("-fn"), QStringLiteral("fixed"), QStringLiteral("+sb"),
                     QStringLiteral("-geometry"), geometry, QStringLiteral("-e"),
                     QStringLiteral("sh"), QStringLiteral("-c"),
                     QStringLiteral("for i in $(seq 1 300); do echo \"$i the quick brown fox jumps "
                                    "over the lazy dog 0123456789 $i\"; done; exec sleep 1000")});
        if (!xterm.waitForStarted()) {
            std::fprintf(stderr, "xterm could not be started\n");
            return 2;
        }
        Await([] { return false; }, 2000);
    }

    std::vector<double> waits, grabs;
    int failures = 0;
    for (int i = 0; i < captures; ++i) {
        QElapsedTimer timer;
        timer.start();
        screen.Grab(area);
        grabs.push_back(Milliseconds(timer.nsecsElapsed()));

        timer.restart();
        const HiddenStrip hidden = HideStripForGrab(frame, *frame.strip);
        try {
            GrabBeneathStrip(screen, frame, area, hidden);
        } catch (const std::exception &) {
            ++failures;
        }
        waits.push_back(Milliseconds(timer.nsecsElapsed()));
        ShowStripAgain(*frame.strip);
        if (!Await(stripShown)) {
            std::fprintf(stderr, "the strip did not come back\n");
            return 1;
        }
    }
    std::printf("desktop %s, %d captures of %d x %d, strip %d rows, over %s\n",
                qgetenv("TESSORA_DESKTOP").isEmpty() ? "?" : qgetenv("TESSORA_DESKTOP").constData(),
                captures, area.width(), area.height(), look.height(),
                overXterm ? "an xterm" : "the desktop picture");
    PrintSpread("plain grab", grabs);
    PrintSpread("hide strip, grab beneath", waits);
    std::printf("strip still shown at the deadline: %d\n", failures);
    if (overXterm) {
        xterm.kill();
        xterm.waitForFinished();
    }
    return failures ? 1 : 0;
}
