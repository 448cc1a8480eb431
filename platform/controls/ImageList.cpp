#include "platform/controls/ImageList.h"

#include "platform/qt/SvgIconEngine.h"

#include <QGuiApplication>
#include <QList>

// The resources live in a static library: register them explicitly, or the linker may drop them.
static void RegisterResources() {
    Q_INIT_RESOURCE(resources);
}

namespace {

constexpr int kToolbarImageCount = 11;

QIcon SvgIcon(const QString &fileName, QList<QSize> offeredSizes = {}) {
    static const bool registered = (RegisterResources(), true);
    Q_UNUSED(registered);
    return QIcon(new SvgIconEngine(fileName, std::move(offeredSizes)));
}

// Loaded once; QIcon is implicitly shared, so every button holds the same pictures.
const QList<QIcon> &ToolbarIcons() {
    static const QList<QIcon> icons = [] {
        QList<QIcon> list;
        for (int index = 0; index < kToolbarImageCount; ++index)
            list.append(SvgIcon(
                QStringLiteral(":/toolbar/image%1.svg").arg(index, 2, 10, QLatin1Char('0'))));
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
    static const QIcon icon = SvgIcon(QStringLiteral(":/app/icon.svg"),
                                      {QSize(16, 16), QSize(24, 24), QSize(32, 32), QSize(48, 48),
                                       QSize(64, 64), QSize(128, 128), QSize(256, 256)});
    return icon;
}

QPixmap AppIconPixmap(int size) {
    return AppIcon().pixmap(QSize(size, size), qGuiApp->devicePixelRatio());
}
