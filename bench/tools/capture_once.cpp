// One capture as a whole process, for timing against other screenshot programs and for checking
// the writers by hand:
//   capture_once --rect X,Y,W,H --format png|bmp|jpg OUTFILE
// Grabs the rectangle of the screen on $DISPLAY with the program's grabber (pixels off the screen
// are white) and writes exactly OUTFILE with the program's writers, atomically. In a Wayland
// session the grabber asks the desktop portal over the session bus, which wants a Qt core
// application object; nothing heavier (no GUI application) is made.
#include "capture/ImageFile.h"
#include "core/PlatformError.h"
#include "platform/ScreenGrabber.h"

#include <QCoreApplication>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <optional>

namespace {

constexpr char kUsage[] = "usage: capture_once --rect X,Y,W,H --format png|bmp|jpg OUTFILE";

struct Request {
    QRect rect;
    int format = -1;
    QString path;
};

std::optional<QRect> ParseRect(const QString &text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return std::nullopt;
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (values[2] <= 0 || values[3] <= 0)
        return std::nullopt;
    return QRect(values[0], values[1], values[2], values[3]);
}

int ParseFormat(const QString &name) {
    if (name == QLatin1String("png"))
        return PngFormat;
    if (name == QLatin1String("bmp"))
        return BmpFormat;
    if (name == QLatin1String("jpg"))
        return JpegFormat;
    return -1;
}

// The request, or the reason it is not one.
std::optional<Request> ParseArguments(int argc, char **argv, QString &problem) {
    Request request;
    bool haveRect = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        const bool hasValue = i + 1 < argc;
        if (arg == QLatin1String("--rect") && hasValue) {
            const auto rect = ParseRect(QString::fromLocal8Bit(argv[++i]));
            if (!rect) {
                problem = QStringLiteral("--rect wants X,Y,W,H with W and H above 0");
                return std::nullopt;
            }
            request.rect = *rect;
            haveRect = true;
        } else if (arg == QLatin1String("--format") && hasValue) {
            request.format = ParseFormat(QString::fromLocal8Bit(argv[++i]));
            if (request.format < 0) {
                problem = QStringLiteral("--format wants png, bmp or jpg");
                return std::nullopt;
            }
        } else if (!arg.startsWith(QLatin1String("--")) && request.path.isEmpty()) {
            request.path = arg;
        } else {
            problem = QStringLiteral("unexpected argument \"%1\"").arg(arg);
            return std::nullopt;
        }
    }
    if (!haveRect || request.format < 0 || request.path.isEmpty()) {
        problem = QString::fromLatin1(kUsage);
        return std::nullopt;
    }
    return request;
}

} // namespace

int main(int argc, char **argv) {
    const QCoreApplication application(argc, argv);
    QString problem;
    const auto request = ParseArguments(argc, argv, problem);
    if (!request) {
        std::fprintf(stderr, "capture_once: %s\n", qPrintable(problem));
        return 2;
    }
    try {
        const QImage picture = CreateScreenGrabber()->Grab(request->rect);
        SaveImageAs(picture, request->format, request->path);
    } catch (const EPlatformError &error) {
        std::fprintf(stderr, "capture_once: %s\n", qPrintable(error.Message()));
        return 1;
    }
    return 0;
}
