/*
 * Puts the frame's commands into a tray menu and mirrors the frame's capture state in the icon,
 * its tooltip and the menu texts. Menu entries run the frame's own click handlers through
 * FrameWindow::Handle, so the tray has no capture logic of its own. State flows the other way:
 * CaptureStateChanged leads to ShowState, which ends in UpdateMenu, and opening the menu calls
 * UpdateMenu again. The constructor must create the entries before the first ShowState, because
 * UpdateMenu uses their pointers unchecked.
 */
#include "control/TrayIcon.h"

#include "core/AppTitle.h"
#include "core/UserTexts.h"
#include "frame/FrameWindow.h"
#include "platform/NotificationArea.h"
#include "platform/controls/ImageList.h"

#include <QDialog>

namespace {
// The toolbar's pictures of a running continuous capture and of the clipboard switch on.
constexpr int kSeriesRunningImage = 3;
constexpr int kClipboardOnImage = 5;
} // namespace

TrayIcon::TrayIcon(FrameWindow &form, QAction *hotkeyDialog, QDialog *versionDialog,
                   QObject *parent)
    : QObject(parent), form_(form) {
    AddCommand(UserTexts::TraySingleCapture(), &FrameWindow::SingleCaptureClicked);
    AddCommand(UserTexts::TrayOpenSingleFolder(), &FrameWindow::OpenSingleFolderClicked);
    menu_.addSeparator();
    series_ = AddCommand(UserTexts::TraySeriesStart(), &FrameWindow::SeriesCaptureClicked);
    AddCommand(UserTexts::TrayOpenSeriesFolder(), &FrameWindow::OpenSeriesFolderClicked);
    menu_.addSeparator();
    clipboard_ =
        AddCommand(UserTexts::TrayClipboardCapture(), &FrameWindow::ClipboardCaptureClicked);
    // Qt flips the check mark on a click by itself; UpdateMenu sets it back to the frame's real
    // state.
    clipboard_->setCheckable(true);
    AddCommand(UserTexts::TrayOpenClipboardFolder(), &FrameWindow::OpenClipboardFolderClicked);
    // Commands added from outside (slide saving, a run's PDF) form a group of their own here,
    // after the toolbar's captures.
    extras_ = menu_.addSeparator();
    AddCommand(UserTexts::TraySettings(), &FrameWindow::SettingsClicked);
    menu_.addAction(UserTexts::TrayVersion(), this, [versionDialog] {
        if (versionDialog)
            versionDialog->exec();
    });
    menu_.addAction(hotkeyDialog);
    menu_.addSeparator();
    // One entry does both jobs. The window state is read at the click, not taken from the text
    // shown.
    minimise_ = menu_.addAction(UserTexts::TrayMinimize(), this, [this] {
        if (form_.windowState() & Qt::WindowMinimized)
            form_.ShowFrame();
        else
            form_.Handle([this] { form_.MinimizeClicked(nullptr); });
    });
    AddCommand(UserTexts::TrayExit(), &FrameWindow::ExitClicked);

    // The window can be minimised without the tray's doing, so the texts are worked out afresh
    // each time the menu opens.
    connect(&menu_, &QMenu::aboutToShow, this, &TrayIcon::UpdateMenu);
    connect(&form_, &FrameWindow::CaptureStateChanged, this, &TrayIcon::ShowState);
    connect(&icon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason why) {
                // Only a plain click raises the frame; other reasons, such as the click that opens
                // the menu, are ignored.
                if (why == QSystemTrayIcon::Trigger)
                    form_.ShowFrame();
            });
    // The icon does not take ownership of the menu. menu_ is declared before icon_ and so outlives
    // it.
    icon_.setContextMenu(&menu_);
    // Gives the icon its picture before it is shown, as a tray icon needs one to be visible.
    ShowState();
    if (NotificationAreaMayAppear())
        icon_.show();
}

// The handler is captured by value, since the entry is triggered long after this call has
// returned.
QAction *TrayIcon::AddCommand(const QString &text, void (FrameWindow::*handler)(QObject *)) {
    return menu_.addAction(text, this,
                           [this, handler] { form_.Handle([&] { (form_.*handler)(nullptr); }); });
}

void TrayIcon::AddActions(const QList<QAction *> &actions) {
    // A separator before the group; the one after it is extras_ itself.
    if (!actions.isEmpty())
        menu_.insertSeparator(extras_);
    // Each call adds a group of its own before extras_: A and then B give separator, A, separator,
    // B, extras_. The menu does not own the actions, so their owner has to keep them alive.
    menu_.insertActions(extras_, actions);
}

// A running series wins over the clipboard switch: with both on, the icon shows the series.
void TrayIcon::ShowState() {
    if (form_.Run().Running()) {
        icon_.setIcon(ImageListIcon(kSeriesRunningImage));
        icon_.setToolTip(UserTexts::TrayHintSeriesRunning());
    } else if (form_.ClipboardCaptureOn) {
        icon_.setIcon(ImageListIcon(kClipboardOnImage));
        icon_.setToolTip(UserTexts::TrayHintClipboardOn());
    } else {
        icon_.setIcon(AppIcon());
        icon_.setToolTip(kAppTitle);
    }
    UpdateMenu();
}

void TrayIcon::UpdateMenu() {
    series_->setText(form_.Run().Running() ? UserTexts::TraySeriesStop()
                                           : UserTexts::TraySeriesStart());
    clipboard_->setChecked(form_.ClipboardCaptureOn);
    minimise_->setText((form_.windowState() & Qt::WindowMinimized) ? UserTexts::TrayRestore()
                                                                   : UserTexts::TrayMinimize());
}
