/*
 * Builds a font that tries the given family first, then Noto Sans CJK JP.
 */
#include "platform/qt/UiFont.h"

#include <QStringList>

QFont UiFont(const QString &family, int pixelHeight, bool bold) {
    QFont font;
    font.setFamilies(QStringList{family, QStringLiteral("Noto Sans CJK JP")});
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}
