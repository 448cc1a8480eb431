// Writes a picture the way a capture does: save_picture <picture file | desktop:WxH> <folder/>
// <format code> [name]. The picture is taken in the screen grabber's format (RGB32). Prints the
// path written, its size and the time SaveImageFile took.
#include "bench/DesktopPicture.h"
#include "capture/ImageFile.h"
#include "core/PlatformError.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <cstdio>

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr,
                     "usage: save_picture <picture | desktop:WxH> <folder/> <format> [name]\n");
        return 2;
    }
    QImage picture;
    const auto size = QRegularExpression(QStringLiteral("^desktop:(\\d+)x(\\d+)$")).match(args[1]);
    if (size.hasMatch())
        picture = MakeDesktopPicture(size.captured(1).toInt(), size.captured(2).toInt());
    else
        picture = QImage(args[1]).convertToFormat(QImage::Format_RGB32);
    if (picture.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    try {
        QElapsedTimer timer;
        timer.start();
        const QString path = SaveImageFile(picture, args[3].toInt(), args[2],
                                           args.size() > 4 ? args[4] : QStringLiteral("picture"));
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        std::printf("%s %lld bytes %.2f ms\n", qPrintable(path), QFileInfo(path).size(), ms);
    } catch (const EPlatformError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.Message()));
        return 1;
    }
    return 0;
}
