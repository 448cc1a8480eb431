#include "platform/controls/Application.h"

#include "platform/MessageService.h"
#include "platform/WindowManager.h"
#include "platform/controls/MainFormCenter.h"
#include "platform/controls/WindowBaseSize.h"

#include <QWidget>

TApplication *Application = nullptr;

TApplication::TApplication(int &argc, char **argv) : app_(argc, argv) {
    // The windows are destroyed explicitly in order; closing one must not end the loop by itself.
    QApplication::setQuitOnLastWindowClosed(false);
    app_.installEventFilter(new WindowBaseSizeGuard(&app_));
    // Boxes may come up while a run is on: they stand beside the frame where there is room.
    app_.installEventFilter(new DialogsClearOfMainForm(&app_));
}

TApplication::~TApplication() = default;

void TApplication::Initialize(MessageService &messages) {
    messages_ = &messages;
}

void TApplication::SetTitle(const QString &title) {
    // Only the name: a display name would be appended to every other window's caption.
    QApplication::setApplicationName(title);
}

void TApplication::SetMainForm(QWidget *form) {
    mainForm_ = form;
    // The main window's native window exists from now on: the hints for compositors are set on
    // it before the loop starts.
    if (form)
        form->winId();
}

void TApplication::Run() {
    if (mainForm_)
        mainForm_->show();
    QApplication::exec();
}

// Ends the loop directly: quit() would first ask every window to close, and the windows that
// only hide on close would cancel it.
void TApplication::Terminate() {
    QCoreApplication::exit(0);
}

void TApplication::Minimize() {
    // Without a window manager nothing could give an iconified window back: the frame stays, and
    // its state does not claim otherwise.
    if (mainForm_ && WindowManagerRunning())
        mainForm_->showMinimized();
}

void TApplication::ShowException(const QString &text) {
    if (messages_)
        messages_->ShowException(text);
}
