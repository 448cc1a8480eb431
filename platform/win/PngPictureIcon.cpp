#include "platform/PictureIcon.h"

#include <QDir>

// The pictures were rendered from the SVG at build time, one per size
// (cmake/WindowsPictures.cmake): the icon takes the nearest and the toolkit scales it for sizes in
// between.
QIcon PictureIcon(const QString &name, const QList<QSize> & /*offeredSizes: all are rendered*/) {
    const QDir folder(QStringLiteral(":/pictures/") + name);
    QIcon icon;
    for (const QString &file : folder.entryList({QStringLiteral("*.png")}, QDir::Files)) {
        const int side = QStringView(file).chopped(4).toInt();
        if (side > 0)
            icon.addFile(folder.filePath(file), QSize(side, side));
    }
    return icon;
}
