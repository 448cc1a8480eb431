#include "platform/NumberBox.h"

#include <QKeyEvent>

TNumberBox::TNumberBox(QWidget *parent) : QSpinBox(parent) {
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    // A typed number outside the range becomes the nearest bound when the entry is left.
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

void TNumberBox::keyPressEvent(QKeyEvent *event) {
    // The spin box's own paging steps by ten small steps; these keys take the large step.
    const int direction = event->key() == Qt::Key_PageUp     ? 1
                          : event->key() == Qt::Key_PageDown ? -1
                                                             : 0;
    if (direction == 0 || isReadOnly()) {
        QSpinBox::keyPressEvent(event);
        return;
    }
    interpretText();
    setValue(value() + direction * largeStep_);
    selectAll();
    event->accept();
}
