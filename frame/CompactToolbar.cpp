#include "frame/CompactToolbar.h"

#include "frame/FrameWindow.h"
#include "platform/TornOffToolbar.h"
#include "platform/controls/BindClick.h"
#include "platform/controls/ImageList.h"
#include "platform/controls/MainFormCenter.h"

#include <QCloseEvent>
#include <QTimer>

CompactToolbar::CompactToolbar(FrameWindow &frame)
    // A small title bar with a close box only: no minimise or maximise box. It stands in for the
    // frame's strip, so it stays on top when the frame does: some window managers (KWin) keep an
    // owned window above its owner but not in its owner's layer, below any activated window.
    : QWidget(&frame, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint |
                          (frame.windowFlags() & Qt::WindowStaysOnTopHint)),
      frame_(frame) {
    setupUi(this);
    setWindowIcon(AppIcon());
    const std::pair<TToolButton *, void (FrameWindow::*)(QObject *)> commands[] = {
        {singleCaptureButton, &FrameWindow::SingleCaptureClicked},
        {openSingleFolderButton, &FrameWindow::OpenSingleFolderClicked},
        {seriesCaptureButton, &FrameWindow::SeriesCaptureClicked},
        {openSeriesFolderButton, &FrameWindow::OpenSeriesFolderClicked},
        {clipboardCaptureButton, &FrameWindow::ClipboardCaptureClicked},
        {openClipboardFolderButton, &FrameWindow::OpenClipboardFolderClicked},
        {settingsButton, &FrameWindow::SettingsClicked},
        {minimizeButton, &FrameWindow::MinimizeClicked},
        {maximizeButton, &FrameWindow::MaximizeClicked},
        {exitButton, &FrameWindow::ExitClicked},
    };
    // The frame outlives this window.
    for (const auto &[button, handler] : commands)
        BindClick(button, &frame_, handler);
}

void CompactToolbar::showEvent(QShowEvent *event) {
    // Shown by the program (not restored by the window manager): the window is still unmapped.
    if (!event->spontaneous())
        MarkAsTornOffToolbar(*this);
    if (!placed_) {
        placed_ = true;
        PlaceOverMainForm(*this, frame_);
    }
    QWidget::showEvent(event);
}

void CompactToolbar::ShowAgain() {
    // An iconified window ignores a plain show.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
}

void CompactToolbar::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // Nothing brings an iconified compact window back (it has no taskbar button), so while the
    // frame is in view and narrow it must not stay iconified, whoever iconified it. Checked once
    // the event has been handled: the frame's own state may change in the same breath.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        QTimer::singleShot(0, this, [this] {
            if ((windowState() & Qt::WindowMinimized) && isVisible() && frame_.isVisible() &&
                !(frame_.windowState() & Qt::WindowMinimized) && frame_.UsesCompactToolbar())
                ShowAgain();
        });
}

void CompactToolbar::resizeEvent(QResizeEvent *event) {
    // The panel fills the window; the toolbar spans the panel inside its bevel.
    panel->setGeometry(rect());
    toolbar->setGeometry(1, 1, std::max(0, width() - 2), toolbar->height());
    QWidget::resizeEvent(event);
}

void CompactToolbar::closeEvent(QCloseEvent *event) {
    // Closing only hides it; the frame's next narrow resize shows it again.
    event->ignore();
    hide();
}
