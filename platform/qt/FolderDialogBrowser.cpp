#include "platform/FolderBrowser.h"
#include "platform/qt/AsideWindow.h"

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
        if (!owner)
            MakeAsideWindow(dialog);
        // Opened in the starting folder, so choosing at once gives it back. When no folder is
        // there it opens where a first browse would, never in the folder browsed last (Qt's
        // memory, which may belong to another edit).
        const QFileInfo start(startFolder);
        if (!startFolder.isEmpty() && start.isDir())
            dialog.setDirectory(start.absoluteFilePath());
        else
            dialog.setDirectory(NeutralFolder());
        CentreOnMonitorOf(dialog, owner);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
    }

private:
    static QString NeutralFolder() {
        const QString current = QDir::currentPath();
        return QFileInfo(current).isDir() ? current : QDir::homePath();
    }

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
