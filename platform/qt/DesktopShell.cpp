#include "platform/Shell.h"

#include "platform/qt/FileNameCodec.h"

#include <QDesktopServices>
#include <QUrl>
#include <filesystem>
#include <system_error>

namespace {

// The folder's URL from the bytes the file system knows it by: a name that is not valid UTF-8
// stays percent-encoded as it is, where QUrl::fromLocalFile would name another folder.
QUrl FolderUrl(const QString &path) {
    std::error_code ignored;
    const std::filesystem::path absolute =
        std::filesystem::absolute(EncodeFileName(path).toStdString(), ignored);
    const QByteArray bytes = QByteArray::fromStdString(absolute.native());
    return QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"));
}

// The desktop's default file manager (xdg-open on Linux, the shell on Windows).
class DesktopShell final : public Shell {
public:
    void OpenFolder(const QString &path) override { QDesktopServices::openUrl(FolderUrl(path)); }
};
} // namespace

std::unique_ptr<Shell> CreateDesktopShell() {
    return std::make_unique<DesktopShell>();
}
