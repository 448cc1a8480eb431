/*
 * The scripted parts of the folder browser and screen fakes: each call is recorded first, then
 * answered from what the test has set up.
 */
#include "fakes/FakeServices.h"

#include <QPainter>

std::optional<QString> FakeFolderBrowser::BrowseForFolder(QWidget *, const QString &prompt,
                                                          const QString &startFolder) {
    calls.push_back({prompt, startFolder});
    // With no answers left, a browse counts as cancelled.
    if (answers.empty())
        return std::nullopt;
    // Taken apart rather than copied whole: GCC warns wrongly on copying an optional QString.
    const bool confirmed = answers.front().has_value();
    const QString folder = answers.front().value_or(QString());
    answers.pop_front();
    if (!confirmed)
        return std::nullopt;
    return folder;
}

QImage FakeScreen::Grab(const QRect &deviceRect) {
    grabs.push_back(deviceRect);
    // Runs before grabError and screen are looked at, so the callback can still change what this
    // very grab gives.
    if (onGrab)
        onGrab();
    if (grabError)
        throw EScreenUnreadable(*grabError);
    QImage picture(deviceRect.size(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    if (!screen.isNull()) {
        QPainter painter(&picture);
        painter.drawImage(QPoint(0, 0), screen, deviceRect);
    }
    return picture;
}
