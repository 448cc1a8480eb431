#include "core/AppTitle.h"
#include "platform/MessageService.h"
#include "platform/qt/AsideWindow.h"

#include <QApplication>
#include <QMessageBox>

namespace {
// Boxes are owned by the active window so that they stay above the always-on-top frame.
class MessageBoxService final : public MessageService {
public:
    void ShowMessage(const QString &text) override { Show(QMessageBox::NoIcon, text, false); }
    void ShowException(const QString &text) override { Show(QMessageBox::Critical, text, false); }
    void ShowMessageAside(const QString &text) override { Show(QMessageBox::NoIcon, text, true); }
    void ShowExceptionAside(const QString &text) override {
        Show(QMessageBox::Critical, text, true);
    }

private:
    static void Show(QMessageBox::Icon icon, const QString &text, bool aside) {
        QMessageBox box(icon, kAppTitle, text, QMessageBox::Ok,
                        aside ? nullptr : QApplication::activeWindow());
        // The role names the kind of box for whatever looks at the windows (window rules, the
        // tests), whatever the widget style draws.
        box.setWindowRole(icon == QMessageBox::Critical ? QStringLiteral("error")
                                                        : QStringLiteral("message"));
        if (aside)
            MakeAsideWindow(box);
        else if (!box.parentWidget())
            box.setWindowFlag(Qt::WindowStaysOnTopHint);
        box.exec();
    }
};
} // namespace

std::unique_ptr<MessageService> CreateMessageBoxService() {
    return std::make_unique<MessageBoxService>();
}
