#pragma once

#include <QWidget>

// The settings dialog (filled in by its own change).
class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(QWidget *owner);
};

extern TForm2 *Form2;
