#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

class QWidget;

// Places a secondary window centred over the main window, not left of or above the work area of
// the main window's monitor. Done once, when the window is first shown; later showings keep the
// place the user left it at.
void PlaceOverMainForm(QWidget &window, const QWidget &mainForm);

// Where a window of outer size own can stand in the work area without meeting avoid: the place
// nearest to wanted (its preferred top-left) of those beside avoid's four sides. wanted itself
// when it already keeps clear; nullopt when no side has room.
std::optional<QPoint> PlaceClearOf(QSize own, const QRect &avoid, const QRect &work,
                                   const QPoint &wanted);

// Moves a shown window off the main window, where the main window's monitor has room beside it,
// so that it does not stand over what the frame captures. Where there is no room it stays.
void MoveClearOfMainForm(QWidget &window);

// For the application: every message box, folder dialog and progress window of the program,
// once shown, is moved clear of the main window.
class DialogsClearOfMainForm final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
