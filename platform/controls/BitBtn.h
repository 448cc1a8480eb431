#pragma once

#include <QPushButton>

// A push button with the platform's glyph for its kind. An OK button is its dialog's default
// button (Enter); which button answers Esc is up to the dialog.
class TBitBtn : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(TBitBtnKind Kind READ Kind WRITE setKind)
public:
    enum TBitBtnKind { bkCustom, bkOK, bkCancel, bkClose };
    Q_ENUM(TBitBtnKind)

    explicit TBitBtn(QWidget *parent = nullptr);

    TBitBtnKind Kind() const { return kind_; }
    void setKind(TBitBtnKind kind);

private:
    TBitBtnKind kind_ = bkCustom;
};
