// A test window placed under the frame: shows a picture (or a changing pattern, or a slide that
// builds up in three steps after the first press) at a fixed place without window-manager
// decoration, and reports every mouse press (and every step built) on stdout. With --managed it
// is an ordinary window that the window manager places and stacks (as a compositor does with
// every window).
#include <QApplication>
#include <QCommandLineParser>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

class PictureWindow : public QWidget {
public:
    PictureWindow(QImage picture, int animateMs, int buildStepMs, bool managed)
        : QWidget(nullptr,
                  managed ? Qt::Window
                          : Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint),
          picture_(std::move(picture)), buildStepMs_(buildStepMs) {
        setWindowTitle(QStringLiteral("picture-window"));
        if (animateMs > 0) {
            connect(&timer_, &QTimer::timeout, this, [this] {
                ++frame_;
                update();
            });
            timer_.start(animateMs);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        if (!picture_.isNull())
            painter.drawImage(0, 0, picture_);
        else
            painter.fillRect(rect(), QColor(30, 90, 160));
        if (buildStepMs_ > 0) {
            // A slide: white, then a title bar, a first and a second bullet.
            painter.fillRect(rect(), Qt::white);
            if (built_ >= 1)
                painter.fillRect(20, 20, width() - 40, 50, QColor(40, 60, 150));
            for (int bullet = 0; bullet < built_ - 1; ++bullet)
                painter.fillRect(40, 100 + bullet * 60, width() - 120, 30, QColor(200, 80, 40));
        }
        if (timer_.isActive()) {
            // A moving block and a frame counter: every frame differs visibly.
            painter.fillRect((frame_ * 37) % std::max(1, width() - 200), 40, 200, 200,
                             QColor::fromHsv((frame_ * 47) % 360, 255, 255));
            painter.setPen(Qt::white);
            painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 48));
            painter.drawText(20, height() - 40, QString::number(frame_));
        }
    }
    void mousePressEvent(QMouseEvent *event) override {
        std::printf("pressed %d %d %d\n", int(event->button()), event->position().toPoint().x(),
                    event->position().toPoint().y());
        std::fflush(stdout);
        if (buildStepMs_ > 0 && built_ == 0) {
            // Each step at its own time from the press, so a late step does not delay the next.
            for (int step = 1; step <= 3; ++step) {
                QTimer::singleShot((step - 1) * buildStepMs_, this, [this, step] {
                    built_ = step;
                    repaint();
                    std::printf("built %d\n", step);
                    std::fflush(stdout);
                });
            }
        }
    }

private:
    QImage picture_;
    QTimer timer_;
    int frame_ = 0;
    int buildStepMs_ = 0;
    int built_ = 0;
};

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({"rect", "x,y,w,h", "rect"});
    parser.addOption({"image", "picture file", "path"});
    parser.addOption({"animate", "repaint every ms", "ms"});
    parser.addOption({"build", "after the first press, build a slide in 3 steps ms apart", "ms"});
    parser.addOption({"managed", "placed and stacked by the window manager"});
    parser.process(app);
    const QStringList g = parser.value("rect").split(',');
    if (g.size() != 4)
        return 2;
    QImage picture;
    if (parser.isSet("image"))
        picture.load(parser.value("image"));
    PictureWindow window(picture, parser.value("animate").toInt(), parser.value("build").toInt(),
                         parser.isSet("managed"));
    window.setGeometry(g[0].toInt(), g[1].toInt(), g[2].toInt(), g[3].toInt());
    window.show();
    std::printf("shown\n");
    std::fflush(stdout);
    return app.exec();
}
