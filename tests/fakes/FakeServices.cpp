#include "fakes/FakeServices.h"

#include <QPainter>

QImage FakeScreen::Grab(const QRect &deviceRect) {
    grabs.push_back(deviceRect);
    if (onGrab)
        onGrab();
    QImage picture(deviceRect.size(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    if (!screen.isNull()) {
        QPainter painter(&picture);
        painter.drawImage(QPoint(0, 0), screen, deviceRect);
    }
    return picture;
}
