#include "platform/FolderBrowser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QScreen>

namespace {
// Qt's own folder dialog: the same on every platform, only folders, with a button for making a
// new folder.
class FolderDialogBrowser final : public FolderBrowser {
public:
    std::optional<QString> BrowseForFolder(QWidget *owner, const QString &prompt,
                                           const QString &startFolder) override {
        QFileDialog dialog(owner, prompt);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
        // Opened in the starting folder, so choosing at once gives it back; nothing is
        // preselected when no folder is there.
        const QFileInfo start(startFolder);
        if (!startFolder.isEmpty() && start.isDir())
            dialog.setDirectory(start.absoluteFilePath());
        CentreOnMonitorOf(dialog, owner);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
    }

private:
    static void CentreOnMonitorOf(QWidget &dialog, const QWidget *owner) {
        const QScreen *monitor = owner ? owner->screen() : dialog.screen();
        if (!monitor)
            return;
        QRect placed(QPoint(), dialog.size());
        placed.moveCenter(monitor->availableGeometry().center());
        dialog.move(placed.topLeft());
    }
};
} // namespace

std::unique_ptr<FolderBrowser> CreateFolderDialogBrowser() {
    return std::make_unique<FolderDialogBrowser>();
}
