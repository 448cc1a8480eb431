#include "platform/qt/AsideWindow.h"

#include <QWidget>

void MakeAsideWindow(QWidget &dialog) {
    // exec() makes a dialog without a modality application modal; window modal with no owner
    // blocks no window.
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
}
