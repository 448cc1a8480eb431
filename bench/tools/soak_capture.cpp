// Soak run of the capture path in one process: soak_capture [captures] [folder/] [format code].
// Each capture grabs a 1044 x 563 area of the real X screen, compares it with the previous
// picture and writes it as a file (deleting the one before, so the disk does not fill). The area
// is covered by a window of this program that shows a different picture before every grab.
// Resident memory is sampled every 1000 captures. Anchor: a memcpy of each picture, run right
// before its capture, so that the figures can be compared across loads and machines.
#include "bench/DesktopPicture.h"
#include "capture/ImageFile.h"
#include "capture/Similarity.h"
#include "capture/TimeStamp.h"
#include "core/PlatformError.h"
#include "platform/ScreenGrabber.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 1044;
constexpr int kHeight = 563;
constexpr int kSampleEvery = 1000;

// Resident memory of this process in KiB (the VmRSS line of /proc/self/status).
long ResidentKiB(const char *field = "VmRSS:") {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field))).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// A window over the grabbed area whose picture changes at every step: a desktop-like picture
// scrolled sideways, with a moving block and a counter.
class ChangingWindow : public QWidget {
public:
    ChangingWindow()
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint),
          desktop_(MakeDesktopPicture(2 * kWidth, kHeight, 5)) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void Step() {
        ++step_;
        repaint();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.drawImage(-(step_ * 7) % kWidth, 0, desktop_);
        painter.fillRect((step_ * 37) % (kWidth - 120), 200, 120, 120,
                         QColor::fromHsv((step_ * 47) % 360, 255, 255));
        painter.setPen(Qt::white);
        painter.drawText(20, kHeight - 20, QString::number(step_));
    }

private:
    QImage desktop_;
    int step_ = 0;
};

struct Sample {
    int captures;
    long rssKiB;
    double capturesPerSecond;
    double xAnchor;
};

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "soak_capture needs an X server: DISPLAY is not set\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int captures = args.size() > 1 ? args[1].toInt() : 10000;
    QTemporaryDir ownFolder;
    const QString folder = args.size() > 2 ? args[2] : ownFolder.path() + QDir::separator();
    const int format = args.size() > 3 ? args[3].toInt() : 0;

    ChangingWindow window;
    window.setGeometry(100, 100, kWidth, kHeight);
    window.show();
    const QRect area(window.geometry().topLeft() * window.devicePixelRatio(),
                     QSize(kWidth, kHeight) * window.devicePixelRatio());
    for (int i = 0; i < 50; ++i)
        app.processEvents();
    const std::unique_ptr<ScreenGrabber> grabber = CreateScreenGrabber();

    std::vector<char> anchorBuffer(std::size_t(kWidth) * kHeight * 4);
    QImage previous;
    QImage anchorSource(kWidth, kHeight, QImage::Format_RGB32);
    anchorSource.fill(Qt::white);
    QString previousPath;
    int unchanged = 0;
    double captureSeconds = 0, anchorSeconds = 0, blockCapture = 0, blockAnchor = 0;
    std::vector<Sample> samples{{0, ResidentKiB(), 0, 0}};
    std::printf("captures  VmRSS_MiB  captures_per_s  x_anchor\n");
    std::printf("%8d  %9.1f\n", 0, samples[0].rssKiB / 1024.0);
    QElapsedTimer wall;
    wall.start();
    try {
        for (int i = 1; i <= captures; ++i) {
            window.Step();
            app.processEvents();
            grabber->SyncWithWindowSystem();

            // The anchor: copying the previous picture's pixels (a white one at first).
            QElapsedTimer timer;
            timer.start();
            std::memcpy(anchorBuffer.data(), anchorSource.constBits(), anchorBuffer.size());
            const double anchor = double(timer.nsecsElapsed()) / 1e9;
            timer.restart();
            QImage picture = grabber->Grab(area);
            if (GetSimilarity(previous, picture) >= 100)
                ++unchanged;
            previous = picture;
            anchorSource = picture;
            const QString path = SaveImageFile(picture, format, folder,
                                               CaptureTimeStamp(QDateTime::currentDateTime()));
            const double capture = double(timer.nsecsElapsed()) / 1e9;
            if (!previousPath.isEmpty() && previousPath != path)
                QFile::remove(previousPath);
            previousPath = path;

            captureSeconds += capture;
            anchorSeconds += anchor;
            blockCapture += capture;
            blockAnchor += anchor;
            if (i % kSampleEvery == 0 || i == captures) {
                const int block = i - samples.back().captures;
                samples.push_back(
                    {i, ResidentKiB(), block / blockCapture, blockCapture / blockAnchor});
                const Sample &s = samples.back();
                std::printf("%8d  %9.1f  %14.1f  %8.1f\n", s.captures, s.rssKiB / 1024.0,
                            s.capturesPerSecond, s.xAnchor);
                std::fflush(stdout);
                blockCapture = blockAnchor = 0;
            }
        }
    } catch (const EPlatformError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.Message()));
        return 1;
    }
    if (!previousPath.isEmpty())
        QFile::remove(previousPath);

    // Growth after the first block (caches, pools and the allocator's arenas filled by then)
    // and from the start.
    const Sample &warm = samples.size() > 2 ? samples[1] : samples.front();
    const Sample &last = samples.back();
    std::printf("growth after the first %d captures: %.2f MiB; from the start: %.2f MiB; peak "
                "VmHWM %.1f MiB\n",
                warm.captures, (last.rssKiB - warm.rssKiB) / 1024.0,
                (last.rssKiB - samples.front().rssKiB) / 1024.0, ResidentKiB("VmHWM:") / 1024.0);
    std::printf("capture (grab + similarity + write): %.1f captures/s, %.2f ms each, x_anchor "
                "%.1f (anchor: memcpy of the picture, %.3f ms); whole loop with repaints: %.1f "
                "captures/s; pictures equal to the previous one: %d\n",
                captures / captureSeconds, captureSeconds / captures * 1e3,
                captureSeconds / anchorSeconds, anchorSeconds / captures * 1e3,
                captures / (double(wall.nsecsElapsed()) / 1e9), unchanged);
    return 0;
}
