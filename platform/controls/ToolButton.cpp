/*
 * Maps an image index to a picture from the shared list.
 */
#include "platform/controls/ToolButton.h"

#include "platform/controls/ImageList.h"

TToolButton::TToolButton(QWidget *parent) : QToolButton(parent) {
    setAutoRaise(true);
    setIconSize(QSize(32, 32));
    setFocusPolicy(Qt::NoFocus);
}

void TToolButton::setImageIndex(int index) {
    // The index starts at -1, so a first 0 still loads its picture.
    if (index == imageIndex_)
        return;
    imageIndex_ = index;
    setIcon(ImageListIcon(index));
}
