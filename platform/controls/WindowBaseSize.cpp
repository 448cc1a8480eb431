#include "platform/controls/WindowBaseSize.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

bool WindowBaseSizeGuard::eventFilter(QObject *watched, QEvent *event) {
    // A widget's show event comes before its native window is mapped with its size hints.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        QWindow *window = static_cast<QWidget *>(watched)->windowHandle();
        if (window && static_cast<QWidget *>(watched)->isWindow() && !window->baseSize().isValid())
            window->setBaseSize(QSize(0, 0));
    }
    return false;
}
