#include "platform/FolderBrowser.h"

#include <QDir>
#include <QFileDialog>

namespace {
class FolderDialogBrowser final : public FolderBrowser {
public:
    std::optional<QString> BrowseForFolder(QWidget *owner, const QString &prompt,
                                           const QString &startFolder) override {
        const QString start = QDir(startFolder).exists() ? startFolder : QString();
        const QString chosen =
            QFileDialog::getExistingDirectory(owner, prompt, start, QFileDialog::ShowDirsOnly);
        if (chosen.isEmpty())
            return std::nullopt;
        return QDir::toNativeSeparators(chosen);
    }
};
} // namespace

std::unique_ptr<FolderBrowser> CreateFolderDialogBrowser() {
    return std::make_unique<FolderDialogBrowser>();
}
