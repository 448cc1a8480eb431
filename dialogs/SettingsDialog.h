#pragma once

#include "settings/FrameSettings.h"
#include "ui_SettingsDialog.h"

#include <QDialog>
#include <functional>

class FolderBrowser;
class MessageService;
class QLineEdit;
class VersionDialog;

// The settings dialog: a non-modal tool window over the frame. It shows the settings each time
// it becomes visible and on OK hands a copy of them, edited, back whole; a refused OK hands back
// nothing. The settings file is not its business: it is written at exit.
class SettingsDialog : public QDialog, public Ui_SettingsDialog {
    Q_OBJECT
public:
    using Apply = std::function<void(const FrameSettings &edited)>;
    // owner is the frame; current is read at each showing and copied at OK.
    SettingsDialog(QWidget *owner, FolderBrowser &browser, MessageService &messages,
                   VersionDialog &version, const FrameSettings &current, Apply apply);

    // Event handlers.
    void FillFromSettings(QObject *Sender);
    void BrowseSingleFolderClicked(QObject *Sender);
    void BrowseSeriesFolderClicked(QObject *Sender);
    void BrowseClipboardFolderClicked(QObject *Sender);
    void VersionClicked(QObject *Sender);
    void OkClicked(QObject *Sender);
    void CancelClicked(QObject *Sender);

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
    MessageService &messages_;
    VersionDialog &version_;
    const FrameSettings &current_;
    Apply apply_;
};
