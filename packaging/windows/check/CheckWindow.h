#pragma once

#include <QPixmap>
#include <QWidget>

class QLabel;

// A window with what a Tessora window needs to draw: an icon and Japanese text.
class CheckWindow : public QWidget {
    Q_OBJECT
public:
    explicit CheckWindow(QWidget *parent = nullptr);

    // The text shown, so the caller can ask which fonts drew it.
    QString Text() const;
    QFont TextFont() const;
    // The icon's size; empty when the picture built into the program did not load.
    QSize IconSize() const;

private:
    QLabel *text_;
    QPixmap icon_;
};
