#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <optional>

class QWidget;

// Places a secondary window centred over the main window, not left of or above the work area of
// the main window's monitor. Done once, when the window is first shown; later showings keep the
// place the user left it at. Should the window manager map it elsewhere of its own accord, it is
// moved once more when it first appears.
void PlaceOverMainForm(QWidget &window, const QWidget &mainForm);

// Where a window of outer size own can stand in the work area without meeting avoid: wanted (its
// preferred top-left) when it already keeps clear, else beside one of avoid's sides, as near to
// wanted as can be; at its own size where a side has room, else as large as a side allows down
// to smallest. nullopt when no side has room even for that.
std::optional<QRect> PlaceClearOf(QSize own, QSize smallest, const QRect &avoid, const QRect &work,
                                  const QPoint &wanted);

// Moves a shown window off the main window, where the main window's monitor has room beside it,
// so that it does not stand over what the frame captures; a window that mayShrink is made
// smaller for that down to its smallest useful size. Where there is no room it stays.
void MoveClearOfMainForm(QWidget &window, bool mayShrink);

// For the application: while the main window's pictures are taken on their own (a continuous
// run), every message box, folder dialog and progress window of the program, once shown, is moved
// clear of the main window. Otherwise they open where they always do.
void KeepDialogsClearOfMainForm(bool keep);

class DialogsClearOfMainForm final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
