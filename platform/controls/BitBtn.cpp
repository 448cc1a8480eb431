/*
 * Derives the button's icon from its kind, using the widget style in force when the kind is set.
 */
#include "platform/controls/BitBtn.h"

#include <QStyle>

TBitBtn::TBitBtn(QWidget *parent) : QPushButton(parent) {}

void TBitBtn::setKind(TBitBtnKind kind) {
    kind_ = kind;
    switch (kind) {
    case bkOK:
        setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
        setDefault(true);
        break;
    case bkCancel:
        setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
        break;
    case bkClose:
        setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
        break;
    case bkCustom:
        // A null icon removes the glyph an earlier kind left behind.
        setIcon(QIcon());
        break;
    }
}
