#include "platform/Shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace {
// The desktop's default file manager (xdg-open on Linux, the shell on Windows).
class DesktopShell final : public Shell {
public:
    void OpenFolder(const QString &path) override {
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }
};
} // namespace

std::unique_ptr<Shell> CreateDesktopShell() {
    return std::make_unique<DesktopShell>();
}
