/*
 * Shows a toolbar picture chosen by index on a flat button that takes no keyboard focus.
 */
#include "platform/ToolButton.h"

#include "platform/ImageList.h"

TToolButton::TToolButton(QWidget *parent) : QToolButton(parent) {
    setAutoRaise(true);
    setIconSize(QSize(32, 32));
    setFocusPolicy(Qt::NoFocus);
}

void TToolButton::setImageIndex(int index) {
    if (index == imageIndex_)
        return;
    imageIndex_ = index;
    // An index outside the list gives an empty icon.
    setIcon(ImageListIcon(index));
}
