#pragma once

#include <QDialog>

// The version dialog (filled in by its own change).
class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(QWidget *owner);
};

extern TForm3 *Form3;
