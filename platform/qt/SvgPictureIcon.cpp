#include "platform/PictureIcon.h"

#include "platform/qt/SvgIconEngine.h"

// The resources live in a static library: register them explicitly, or the linker may drop them.
static void RegisterResources() {
    Q_INIT_RESOURCE(resources);
}

QIcon PictureIcon(const QString &name, const QList<QSize> &offeredSizes) {
    static const bool registered = (RegisterResources(), true);
    Q_UNUSED(registered);
    return QIcon(new SvgIconEngine(QStringLiteral(":/%1.svg").arg(name), offeredSizes));
}
