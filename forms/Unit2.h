#pragma once

#include "ui_Unit2.h"

#include <QDialog>
#include <functional>

class FolderBrowser;
class QLineEdit;

// The settings dialog: a non-modal tool window over the frame. It shows the frame's settings
// each time it becomes visible and copies them back into the frame on OK. The settings file is
// not its business: the frame writes it at exit.
class TForm2 : public QDialog, public Ui_TForm2 {
    Q_OBJECT
public:
    TForm2(QWidget *owner, FolderBrowser &browser);

    // Event handlers.
    void FormShow(QObject *Sender);
    void Button1Click(QObject *Sender);
    void Button2Click(QObject *Sender);
    void Button3Click(QObject *Sender);
    void Button4Click(QObject *Sender);
    void BitBtn1Click(QObject *Sender);
    void BitBtn2Click(QObject *Sender);

    // Esc answers like the cancel button.
    void reject() override;

    // Runs a handler so that an error it raises is shown in the standard error box.
    void Handle(const std::function<void()> &handler);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void ApplyFonts();
    void ConnectHandlers();
    void BrowseInto(QLineEdit *edit);
    void PointAtUnusableFolder(QLineEdit *edit);

    FolderBrowser &browser_;
};

extern TForm2 *Form2;
