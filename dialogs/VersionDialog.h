#pragma once

#include "ui_VersionDialog.h"

#include <QDialog>

// The version dialog: the program's name, version, icon and maker, and a button that closes it.
// Shown modally by the settings dialog, always on top, centred over the frame the first time.
class VersionDialog : public QDialog, public Ui_VersionDialog {
    Q_OBJECT
public:
    explicit VersionDialog(QWidget *owner);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool placed_ = false;
};
