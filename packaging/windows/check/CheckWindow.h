#pragma once

#include <QWidget>

class QLabel;

// A window with what a Tessora window needs to draw: an SVG icon and Japanese text.
class CheckWindow : public QWidget {
    Q_OBJECT
public:
    explicit CheckWindow(QWidget *parent = nullptr);

    // The text shown, so the caller can ask which fonts drew it.
    QString Text() const;
    QFont TextFont() const;

private:
    QLabel *text_;
};
