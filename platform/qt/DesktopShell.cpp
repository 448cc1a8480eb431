#include "platform/Shell.h"

#include "platform/qt/FileNameCodec.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>
#include <filesystem>
#include <system_error>

namespace {

// The folder's URL from the bytes the file system knows it by: a name that is not valid UTF-8
// stays percent-encoded as it is, where QUrl::fromLocalFile would name another folder.
[[maybe_unused]] QUrl UrlOf(const std::string &absolute) {
    const QByteArray bytes = QByteArray::fromStdString(absolute);
    return QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"));
}
// Where the system names files in UTF-16, the text is the name.
[[maybe_unused]] QUrl UrlOf(const std::wstring &absolute) {
    return QUrl::fromLocalFile(QDir::fromNativeSeparators(QString::fromStdWString(absolute)));
}

QUrl FolderUrl(const QString &path) {
    std::error_code ignored;
    return UrlOf(std::filesystem::absolute(ToFileSystemPath(path), ignored).native());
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
