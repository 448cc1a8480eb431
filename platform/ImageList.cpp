#include "platform/ImageList.h"

#include "platform/SvgIconEngine.h"

#include <QGuiApplication>
#include <QList>

// The resources live in a static library: register them explicitly, or the linker may drop them.
static void RegisterResources() {
    Q_INIT_RESOURCE(resources);
}

namespace {

constexpr int kToolbarImageCount = 11;

QIcon SvgIcon(const QString &fileName) {
    static const bool registered = (RegisterResources(), true);
    Q_UNUSED(registered);
    return QIcon(new SvgIconEngine(fileName));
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
    static const QIcon icon = SvgIcon(QStringLiteral(":/app/icon.svg"));
    return icon;
}

QPixmap AppIconPixmap(int size) {
    return AppIcon().pixmap(QSize(size, size), qGuiApp->devicePixelRatio());
}
