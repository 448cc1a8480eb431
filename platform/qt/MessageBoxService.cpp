#include "core/AppTitle.h"
#include "platform/MessageService.h"

#include <QApplication>
#include <QMessageBox>

namespace {
// Boxes are owned by the active window so that they stay above the always-on-top frame.
class MessageBoxService final : public MessageService {
public:
    void ShowMessage(const QString &text) override { Show(QMessageBox::NoIcon, text); }
    void ShowException(const QString &text) override { Show(QMessageBox::Critical, text); }

private:
    static void Show(QMessageBox::Icon icon, const QString &text) {
        QMessageBox box(icon, kAppTitle, text, QMessageBox::Ok, QApplication::activeWindow());
        // The role names the kind of box for whatever looks at the windows (window rules, the
        // tests), whatever the widget style draws.
        box.setWindowRole(icon == QMessageBox::Critical ? QStringLiteral("error")
                                                        : QStringLiteral("message"));
        if (!box.parentWidget())
            box.setWindowFlag(Qt::WindowStaysOnTopHint);
        box.exec();
    }
};
} // namespace

std::unique_ptr<MessageService> CreateMessageBoxService() {
    return std::make_unique<MessageBoxService>();
}
