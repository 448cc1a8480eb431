#pragma once

#include "ui_Unit3.h"

#include <QDialog>

// The version dialog: the program's name, version, icon and maker, and a button that closes it.
// Shown modally by the settings dialog, always on top, centred over the frame the first time.
class TForm3 : public QDialog, public Ui_TForm3 {
    Q_OBJECT
public:
    explicit TForm3(QWidget *owner);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool placed_ = false;
};

extern TForm3 *Form3;
