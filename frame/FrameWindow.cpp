#include "frame/FrameWindow.h"

#include "core/AppTitle.h"
#include "core/UserTexts.h"
#include "frame/CompactToolbar.h"
#include "frame/IgnoreRegionEditor.h"
#include "platform/WindowManager.h"
#include "platform/WindowSystemView.h"
#include "platform/controls/Application.h"
#include "platform/controls/BindClick.h"
#include "platform/controls/HandlerGuard.h"
#include "platform/controls/ImageList.h"
#include "platform/controls/Timer.h"

#include <QScreen>
#include <QTimer>
#include <QWindowStateChangeEvent>

namespace {
const QColor kFullStripColour(240, 240, 240);
const QColor kCompactStripColour(66, 192, 233);
} // namespace

FrameWindow::FrameWindow(Services &services, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      services_(services) {
    // 1. The window and its controls; AcknowledgeTimer on with 200 ms (the run's timer starts
    // off, in the run).
    // No compositor may paint a shadow of the frame through its see-through inside.
    UseVisualWithAlphaUnderCompositor(*this);
    setupUi(this);
    setWindowTitle(kAppTitle);
    setWindowIcon(AppIcon());
    setMouseTracking(true);
    // Dragged past the opposite edge, the frame would otherwise shrink to a pixel that can no
    // longer be grabbed (and a restore after maximising would bring that pixel back).
    const int frameWidths = 2 * (SizingFrameWidth + InnerBorderWidth);
    setMinimumSize(MinimumClientWidth + frameWidths, MinimumClientHeight + frameWidths);
    AcknowledgeTimer = new TTimer(this);
    AcknowledgeTimer->SetInterval(200);
    // 2.-10. Run-time state and settings; the run starts off, with no folder of its own.
    session_.SingleCaptureDir.clear();
    LoadSettings();
    session_.SingleCaptureDir.clear();
    ClipboardCaptureOn = false;
    // 11. The near-duplicate reference starts empty.
    run_.PrevImage = QImage();
    // 12. The toolbar is centred from the outer width, truncating toward zero.
    toolbar->resize(ToolBarWidth, toolbar->height());
    toolbar->move((width() - toolbar->width()) / 2, 0);

    stripMenuTimer_ = new QTimer(this);
    stripMenuTimer_->setSingleShot(true);
    connect(stripMenuTimer_, &QTimer::timeout, this,
            [this] { Handle([this] { ShowStripMenu(stripMenuPosition_); }); });
    ignoreEditor_ = new IgnoreRegionEditor(this);
    connect(ignoreEditor_, &IgnoreRegionEditor::Finished, this,
            [this] { EndIgnoreRegionEditing(); });

    ConnectHandlers();
    connect(&session_, &CaptureSession::SingleCaptureSaved, this,
            &FrameWindow::AcknowledgeSingleCapture);
    connect(&clipboardSaver_, &ClipboardSaver::SwitchChanged, this,
            &FrameWindow::ShowClipboardSwitch);
    StartCaptureAreaAtClient();
    compact_ = std::make_unique<CompactToolbar>(*this);
}

FrameWindow::~FrameWindow() {
    // The compact window goes first: a box opened below cannot reach the frame through it.
    compact_.reset();
    StopForShutdown();
    hide();
    Handle([this] { SaveSettingsAtExit(); });
}

void FrameWindow::ConnectHandlers() {
    BindClick(singleCaptureButton, this, &FrameWindow::SingleCaptureClicked);
    BindClick(openSingleFolderButton, this, &FrameWindow::OpenSingleFolderClicked);
    BindClick(seriesCaptureButton, this, &FrameWindow::SeriesCaptureClicked);
    BindClick(openSeriesFolderButton, this, &FrameWindow::OpenSeriesFolderClicked);
    BindClick(clipboardCaptureButton, this, &FrameWindow::ClipboardCaptureClicked);
    BindClick(openClipboardFolderButton, this, &FrameWindow::OpenClipboardFolderClicked);
    BindClick(settingsButton, this, &FrameWindow::SettingsClicked);
    BindClick(minimizeButton, this, &FrameWindow::MinimizeClicked);
    BindClick(maximizeButton, this, &FrameWindow::MaximizeClicked);
    BindClick(exitButton, this, &FrameWindow::ExitClicked);
    connect(AcknowledgeTimer, &TTimer::Timer, this,
            [this] { Handle([this] { EndCaptureAcknowledgement(AcknowledgeTimer); }); });
    strip->installEventFilter(this);
    toolbar->installEventFilter(this);
}

void FrameWindow::StopForShutdown() {
    stripMenuTimer_->stop();
    run_.StopForShutdown();
    AcknowledgeTimer->SetEnabled(false);
    disconnect(AcknowledgeTimer, nullptr, this, nullptr);
    clipboardSaver_.Stop();
}

void FrameWindow::Handle(const std::function<void()> &handler) {
    RunHandler(services_.messages, handler);
}

void FrameWindow::StartCaptureAreaAtClient() {
    // The capture reference rectangle starts at the client origin.
    const QRect client = ClientRect();
    captureArea->move(captureArea->x(), client.top());
    captureArea->move(client.left(), captureArea->y());
}

void FrameWindow::ChooseToolbarForWidth() {
    toolbar->move((width() - toolbar->width()) / 2, 0);
    if (UsesCompactToolbar()) {
        if (compact_)
            compact_->ShowAgain();
        toolbar->hide();
        ApplyStripLook(CompactStripHeight, kCompactStripColour);
    } else {
        if (compact_)
            compact_->hide();
        toolbar->show();
        ApplyStripLook(FullStripHeight, kFullStripColour);
    }
}

void FrameWindow::ApplyStripLook(int height, const QColor &colour) {
    QPalette palette = strip->palette();
    palette.setColor(QPalette::Window, colour);
    strip->setPalette(palette);
    strip->resize(strip->width(), height);
    AlignStrip();
}

void FrameWindow::SettingsClicked(QObject *) {
    if (!settingsDialog_)
        return;
    settingsDialog_->show();
    settingsDialog_->raise();
    settingsDialog_->activateWindow();
}

void FrameWindow::ClipboardCaptureClicked(QObject *) {
    clipboardSaver_.Toggle();
}

void FrameWindow::ShowClipboardSwitch(bool on) {
    const int image = on ? 5 : 4;
    clipboardCaptureButton->setImageIndex(image);
    if (compact_)
        compact_->clipboardCaptureButton->setImageIndex(image);
    emit CaptureStateChanged();
}

void FrameWindow::OpenClipboardFolderClicked(QObject *) {
    // Only the clipboard folder itself: no fallback, nothing created.
    OpenFirstExistingFolder({SaveDir_ClipboardCapture});
}

void FrameWindow::MinimizeClicked(QObject *) {
    if (Application)
        Application->Minimize();
}

void FrameWindow::MaximizeClicked(QObject *) {
    const Qt::WindowStates state = windowState();
    if (state & Qt::WindowMinimized)
        return;
    if (state & Qt::WindowMaximized) {
        setWindowState(state & ~Qt::WindowMaximized);
        MaximiseWithoutWindowManager(false);
        maximizeButton->setHint(UserTexts::MaximizeHint());
    } else {
        MaximiseWithoutWindowManager(true);
        setWindowState(state | Qt::WindowMaximized);
        maximizeButton->setHint(UserTexts::RestoreHint());
    }
}

void FrameWindow::MaximiseWithoutWindowManager(bool maximise) {
    if (WindowManagerMaximises())
        return;
    if (maximise) {
        normalGeometry_ = geometry();
        if (const QScreen *monitor = screen())
            setGeometry(monitor->availableGeometry());
    } else if (normalGeometry_.isValid()) {
        setGeometry(normalGeometry_);
    }
}

void FrameWindow::ExitClicked(QObject *) {
    if (Application)
        Application->Terminate();
}

void FrameWindow::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // Restored from the taskbar: a compact window iconified with the frame comes back with it,
    // also under a window manager that leaves it iconified.
    if (event->type() == QEvent::WindowStateChange && !(windowState() & Qt::WindowMinimized) &&
        (static_cast<QWindowStateChangeEvent *>(event)->oldState() & Qt::WindowMinimized) &&
        UsesCompactToolbar() && compact_ && compact_->isVisible())
        compact_->ShowAgain();
}

bool FrameWindow::event(QEvent *event) {
    // The native window has just been made: compositors read its hints from it.
    if (event->type() == QEvent::WinIdChange && !askedForNoShadow_ && internalWinId()) {
        AskCompositorsForNoShadow(*this);
        askedForNoShadow_ = true;
    }
    return QWidget::event(event);
}
