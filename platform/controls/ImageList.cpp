#include "platform/controls/ImageList.h"

#include "platform/PictureIcon.h"

#include <QGuiApplication>
#include <QList>

namespace {

constexpr int kToolbarImageCount = 11;

// Loaded once; QIcon is implicitly shared, so every button holds the same pictures.
const QList<QIcon> &ToolbarIcons() {
    static const QList<QIcon> icons = [] {
        QList<QIcon> list;
        for (int index = 0; index < kToolbarImageCount; ++index)
            list.append(
                PictureIcon(QStringLiteral("toolbar/image%1").arg(index, 2, 10, QLatin1Char('0'))));
        return list;
    }();
    return icons;
}

} // namespace

int ImageListCount() {
    return kToolbarImageCount;
}

QIcon ImageListIcon(int index) {
    if (index < 0 || index >= kToolbarImageCount)
        return {};
    return ToolbarIcons().at(index);
}

QIcon AppIcon() {
    // Named sizes are what the window system receives as the window's icon; without them it takes
    // 16 to 128 only, and a task switcher or dock showing 256 blows up the 128 picture.
    static const QIcon icon = PictureIcon(
        QStringLiteral("app/icon"), {QSize(16, 16), QSize(24, 24), QSize(32, 32), QSize(48, 48),
                                     QSize(64, 64), QSize(128, 128), QSize(256, 256)});
    return icon;
}

QPixmap AppIconPixmap(int size) {
    return AppIcon().pixmap(QSize(size, size), qGuiApp->devicePixelRatio());
}
