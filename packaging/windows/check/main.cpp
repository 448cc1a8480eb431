// Shows a window, waits until the screen stops changing, then saves a GDI capture of the screen
// as capture.png and a report.txt of what worked into the folder given, and stays on screen
// until a file named "quit" appears there, so the caller can compare the capture with the
// display's own pixels.
#include "CheckWindow.h"
#include "ScreenGrab.h"
#include "TextCoverage.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QTimer>
#include <QWindow>

namespace {

QString JpegRoundTrip(const QImage &image) {
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    QImageWriter writer(&buffer, "jpeg");
    if (!writer.write(image))
        return QStringLiteral("write failed: ") + writer.errorString();
    buffer.seek(0);
    QImageReader reader(&buffer, "jpeg");
    const QImage back = reader.read();
    if (back.size() != image.size())
        return QStringLiteral("read failed: ") + reader.errorString();
    return QStringLiteral("ok %1 bytes").arg(buffer.size());
}

QByteArray Report(const CheckWindow &window, const QImage &capture) {
    QStringList formats;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        formats.append(QString::fromLatin1(format));
    const TextCoverage coverage = CoverageOf(window.Text(), window.TextFont());
    const QRect where = window.geometry();
    const QStringList lines{
        QStringLiteral("qt: ") + QString::fromLatin1(qVersion()),
        QStringLiteral("formats: ") + formats.join(QLatin1Char(' ')),
        QStringLiteral("jpeg: ") + JpegRoundTrip(capture),
        QStringLiteral("icon: %1x%2")
            .arg(window.IconSize().width())
            .arg(window.IconSize().height()),
        QStringLiteral("text-fonts: ") + coverage.families.join(QStringLiteral(", ")),
        QStringLiteral("missing-glyphs: %1").arg(coverage.missingGlyphs),
        QStringLiteral("window: %1 %2 %3 %4")
            .arg(where.x())
            .arg(where.y())
            .arg(where.width())
            .arg(where.height()),
        QStringLiteral("screen: %1 %2").arg(capture.width()).arg(capture.height()),
    };
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

bool Save(const QString &path, const QByteArray &bytes) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 2)
        return 2;
    const QDir out(arguments.at(1));

    CheckWindow window;
    window.move(40, 40);
    window.show();

    // Two equal captures in a row: the window has been drawn and nothing else moves.
    QImage previous;
    QTimer settle;
    QTimer quit;
    QObject::connect(&settle, &QTimer::timeout, [&] {
        if (!window.windowHandle() || !window.windowHandle()->isExposed())
            return;
        QImage now = GrabScreen();
        if (now.isNull() || now != previous) {
            previous = std::move(now);
            return;
        }
        settle.stop();
        QBuffer png;
        png.open(QIODevice::WriteOnly);
        if (!now.save(&png, "PNG") ||
            !Save(out.filePath(QStringLiteral("capture.png")), png.data()) ||
            !Save(out.filePath(QStringLiteral("report.txt")), Report(window, now)))
            QApplication::exit(1);
        quit.start(100);
    });
    QObject::connect(&quit, &QTimer::timeout, [&] {
        if (QFile::exists(out.filePath(QStringLiteral("quit"))))
            QApplication::quit();
    });
    settle.start(250);
    // Never outlive a caller that went away.
    QTimer::singleShot(std::chrono::minutes(10), &app, [] { QApplication::exit(3); });
    return QApplication::exec();
}
