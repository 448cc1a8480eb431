#include "forms/Unit1.h"

#include "core/AppTitle.h"
#include "core/UserTexts.h"
#include "forms/IgnoreRegionEditor.h"
#include "forms/Unit2.h"
#include "forms/Unit4.h"
#include "platform/ClipboardReader.h"
#include "platform/ScreenGrabber.h"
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

TForm1 *Form1 = nullptr;

namespace {
const QColor kFullStripColour(240, 240, 240);
const QColor kCompactStripColour(66, 192, 233);
} // namespace

TForm1::TForm1(Services &services, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      services_(services), clipboardMessages_(services.messages) {
    // 1. The window and its controls; Timer1 off, Timer2 on with 200 ms.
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
    Timer1 = new TTimer(this);
    Timer1->SetEnabled(false);
    Timer2 = new TTimer(this);
    Timer2->SetInterval(200);
    // 2.-10. Run-time state and settings.
    SingleCaptureDir.clear();
    SeriesCaptureDir.clear();
    SeriesStartTime = QDateTime();
    LoadSettings();
    SingleCaptureDir.clear();
    SeriesCaptureDir.clear();
    SeriesCaptureRunning = false;
    ClipboardCaptureOn = false;
    Timer1->SetEnabled(false);
    // 11. The near-duplicate reference starts empty.
    PrevImage = QImage();
    // 12. The toolbar is centred from the outer width, truncating toward zero.
    ToolBar1->resize(ToolBarWidth, ToolBar1->height());
    ToolBar1->move((width() - ToolBar1->width()) / 2, 0);

    stripMenuTimer_ = new QTimer(this);
    stripMenuTimer_->setSingleShot(true);
    connect(stripMenuTimer_, &QTimer::timeout, this,
            [this] { Handle([this] { ShowStripMenu(stripMenuPosition_); }); });
    ignoreEditor_ = new IgnoreRegionEditor(this);
    connect(ignoreEditor_, &IgnoreRegionEditor::Finished, this,
            [this] { EndIgnoreRegionEditing(); });

    ConnectHandlers();
    WatchClipboard();
    FormCreate();
}

TForm1::~TForm1() {
    StopForShutdown();
    hide();
    Handle([this] { FormDestroy(); });
}

void TForm1::ConnectHandlers() {
    BindClick(ToolButton1, this, &TForm1::ToolButton1Click);
    BindClick(ToolButton3, this, &TForm1::ToolButton3Click);
    BindClick(ToolButton5, this, &TForm1::ToolButton5Click);
    BindClick(ToolButton6, this, &TForm1::ToolButton6Click);
    BindClick(ToolButton8, this, &TForm1::ToolButton8Click);
    BindClick(ToolButton9, this, &TForm1::ToolButton9Click);
    BindClick(ToolButton10, this, &TForm1::ToolButton10Click);
    BindClick(ToolButton11, this, &TForm1::ToolButton11Click);
    BindClick(ToolButton12, this, &TForm1::ToolButton12Click);
    BindClick(ToolButton13, this, &TForm1::ToolButton13Click);
    connect(Timer1, &TTimer::Timer, this, [this] {
        if (seriesTickRunning_)
            return;
        seriesTickRunning_ = true;
        Handle([this] { Timer1Timer(Timer1); });
        seriesTickRunning_ = false;
    });
    connect(Timer2, &TTimer::Timer, this, [this] { Handle([this] { Timer2Timer(Timer2); }); });
    Panel3->installEventFilter(this);
    ToolBar1->installEventFilter(this);
}

void TForm1::StopForShutdown() {
    stripMenuTimer_->stop();
    Timer1->SetEnabled(false);
    Timer2->SetEnabled(false);
    disconnect(Timer1, nullptr, this, nullptr);
    disconnect(Timer2, nullptr, this, nullptr);
    services_.clipboard.WatchChanges({});
    services_.clipboard.CancelReads();
    // A run's screen stream ends with the program, while the bus connection still works.
    if (SeriesCaptureRunning)
        services_.screen.RunEnded();
}

void TForm1::Handle(const std::function<void()> &handler) {
    RunHandler(services_.messages, handler);
}

void TForm1::FormCreate() {
    // The capture reference rectangle starts at the client origin.
    const QRect client = ClientRect();
    Image1->move(Image1->x(), client.top());
    Image1->move(client.left(), Image1->y());
}

void TForm1::FormResize() {
    ToolBar1->move((width() - ToolBar1->width()) / 2, 0);
    if (UsesCompactToolbar()) {
        if (Form4)
            Form4->ShowAgain();
        ToolBar1->hide();
        ApplyStripLook(CompactStripHeight, kCompactStripColour);
    } else {
        if (Form4)
            Form4->hide();
        ToolBar1->show();
        ApplyStripLook(FullStripHeight, kFullStripColour);
    }
}

void TForm1::ApplyStripLook(int height, const QColor &colour) {
    QPalette palette = Panel3->palette();
    palette.setColor(QPalette::Window, colour);
    Panel3->setPalette(palette);
    Panel3->resize(Panel3->width(), height);
    AlignStrip();
}

void TForm1::ToolButton10Click(QObject *) {
    if (!Form2)
        return;
    Form2->show();
    Form2->raise();
    Form2->activateWindow();
}

void TForm1::ToolButton11Click(QObject *) {
    if (Application)
        Application->Minimize();
}

void TForm1::ToolButton12Click(QObject *) {
    const Qt::WindowStates state = windowState();
    if (state & Qt::WindowMinimized)
        return;
    if (state & Qt::WindowMaximized) {
        setWindowState(state & ~Qt::WindowMaximized);
        MaximiseWithoutWindowManager(false);
        ToolButton12->setHint(UserTexts::MaximizeHint());
    } else {
        MaximiseWithoutWindowManager(true);
        setWindowState(state | Qt::WindowMaximized);
        ToolButton12->setHint(UserTexts::RestoreHint());
    }
}

void TForm1::MaximiseWithoutWindowManager(bool maximise) {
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

void TForm1::ToolButton13Click(QObject *) {
    if (Application)
        Application->Terminate();
}

void TForm1::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // Restored from the taskbar: a compact window iconified with the frame comes back with it,
    // also under a window manager that leaves it iconified.
    if (event->type() == QEvent::WindowStateChange && !(windowState() & Qt::WindowMinimized) &&
        (static_cast<QWindowStateChangeEvent *>(event)->oldState() & Qt::WindowMinimized) &&
        UsesCompactToolbar() && Form4 && Form4->isVisible())
        Form4->ShowAgain();
}

bool TForm1::event(QEvent *event) {
    // The native window has just been made: compositors read its hints from it.
    if (event->type() == QEvent::WinIdChange && !askedForNoShadow_ && internalWinId()) {
        AskCompositorsForNoShadow(*this);
        askedForNoShadow_ = true;
    }
    return QWidget::event(event);
}
