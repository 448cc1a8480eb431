#pragma once

#include "frame/StripContextMenu.h"
#include "platform/Services.h"
#include "session/CaptureSession.h"
#include "session/ClipboardSaver.h"
#include "session/Command.h"
#include "session/ContinuousRun.h"
#include "session/RunView.h"
#include "settings/FrameSettings.h"
#include "settings/SlideSettings.h"
#include "ui_FrameWindow.h"

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CompactToolbar;
class IgnoreRegionEditor;
class QMouseEvent;
class QPainter;
class QTimer;
class SimilarityMask;
class TTimer;

// The capture frame: a borderless, always-on-top window whose inside is see-through and lets
// clicks through; the strip along its bottom carries the toolbar. It also holds the settings (the
// members it inherits from FrameSettings) and the three ways of saving: the single capture
// (Session), the continuous run (Run) and the clipboard switch; it shows their state.
class FrameWindow : public QWidget,
                    public Ui_FrameWindow,
                    public FrameSettings,
                    public CaptureFrame,
                    public RunView {
    Q_OBJECT
public:
    explicit FrameWindow(Services &services, QWidget *parent = nullptr);
    ~FrameWindow() override;

    // Width of the toolbar, and the client width below which the compact toolbar is used.
    static constexpr int ToolBarWidth = 650;
    static constexpr int FullStripHeight = 38;
    static constexpr int CompactStripHeight = 15;
    // The thin sizing frame drawn around the window, and the see-through band inside it.
    static constexpr int SizingFrameWidth = 4;
    static constexpr int InnerBorderWidth = 3;
    // The smallest client area: wide enough to grab the compact bar, high enough for the full
    // strip with some rows to capture above it.
    static constexpr int MinimumClientWidth = 100;
    static constexpr int MinimumClientHeight = FullStripHeight + 12;

    // The slide-saving options, kept in their own section of the settings file.
    SlideSettings Slides;

    TTimer *AcknowledgeTimer = nullptr;

    // Event handlers. The button handlers ignore their sender: the compact window calls them too.
    void StartCaptureAreaAtClient();
    void ChooseToolbarForWidth();
    void SaveSettingsAtExit();
    void StripMouseDown(QMouseEvent *event);
    void ToolbarMouseDown(QMouseEvent *event);
    void SingleCaptureClicked(QObject *Sender);
    void OpenSingleFolderClicked(QObject *Sender);
    void SeriesCaptureClicked(QObject *Sender);
    void OpenSeriesFolderClicked(QObject *Sender);
    void ClipboardCaptureClicked(QObject *Sender);
    void OpenClipboardFolderClicked(QObject *Sender);
    void SettingsClicked(QObject *Sender);
    void MinimizeClicked(QObject *Sender);
    void MaximizeClicked(QObject *Sender);
    void ExitClicked(QObject *Sender);
    void EndCaptureAcknowledgement(QObject *Sender);

    // The client area (inside the sizing frame and the inner band), in window coordinates.
    QRect ClientRect() const;
    int ClientWidth() const { return ClientRect().width(); }
    int ClientHeight() const { return ClientRect().height(); }
    // The frame is too narrow for its toolbar: the compact window carries the commands.
    bool UsesCompactToolbar() const { return strip->width() < ToolBarWidth; }

    // Runs a handler so that an error it raises is shown in the standard error box.
    void Handle(const std::function<void()> &handler);

    // Ends everything that would otherwise run by itself from now on: the ticks of both timers,
    // clipboard notifications and clipboard reads under way. Called first when the program
    // ends, before anything can open a box whose own event loop would run them against windows
    // already gone. Safe to call more than once; the destructor calls it too.
    void StopForShutdown();

    // The toolbar's commands for callers other than its buttons (the command line, keys, a menu),
    // each answering how it went instead of waiting on a box: a box a click would show is
    // shown by the reply's afterReply. Perform refuses every command but Show while a message box
    // is open, as the toolbar cannot be reached then either.
    CommandReply Perform(Command command);
    void SetClipboardCaptureOn(bool on);
    // Single captures and the grabs of a run's ticks.
    CaptureSession &Session() { return session_; }
    // The continuous run: its course, its folder, its pictures and what they are compared with.
    ContinuousRun &Run() { return run_; }
    // The window that stands in for the strip while the frame is too narrow for its toolbar.
    CompactToolbar &Compact() { return *compact_; }
    // Shows the frame and brings it to the front, restoring it when minimised.
    void ShowFrame();

    // Writes every setting to the settings file at once, all or none; raises the write error.
    // At exit SaveSettingsAtExit calls it; a session's logout and a lost X server call it too.
    void SaveSettings();
    // The dialog the settings button opens; it outlives the frame's use of it.
    void ShowsSettingsIn(QWidget &dialog) { settingsDialog_ = &dialog; }
    // Takes the settings dialog's edited copy whole.
    void ApplySettings(const FrameSettings &edited);
    // Asks for a folder of pictures (the last run's by default) and makes one PDF of it.
    void ExportSeriesToPdf();
    // The commands of the strip's context menu, in order; entries added with AddStripMenuEntry
    // come after the frame's own.
    std::vector<StripMenuEntry> StripMenuEntries();
    void AddStripMenuEntry(StripMenuEntry entry);
    bool IgnoreRegionsEditing() const;

signals:
    // What controls outside the frame (tray icon, notifications) follow.
    // A single capture has saved a picture into folder.
    void SingleCaptureSaved(const QString &folder);
    // The continuous run or the clipboard switch has gone on or off.
    void CaptureStateChanged();

public slots:
    // Slide saving, for every place that offers it (the strip's menu, a tray menu, the command
    // line). While the regions are edited the frame's inside takes the mouse and shows what lay
    // beneath when editing began; Esc or Enter ends it. Nothing is captured meanwhile.
    void BeginIgnoreRegionEditing();
    void EndIgnoreRegionEditing();
    void SetIgnoreRegions(const QList<QRect> &regions);
    void ClearIgnoreRegions();
    // The dialog of the settle and record options (modal).
    void ShowSlideOptions();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool event(QEvent *event) override;
    // The frame's part in a capture.
    std::optional<PreparedGrab> PrepareGrab(bool includeStrip) override;
    QImage Grab(const PreparedGrab &grab, bool includeStrip) override;
    void ShowStripAfterGrab() override;
    void RestoreStrip() override;
    // Says on the single capture buttons (image, hint) and by the pointer that a capture waits.
    void ShowCaptureWaiting(bool waiting) override;
    // The acknowledgement after a single capture was saved into folder.
    void AcknowledgeSingleCapture(const QString &folder);
    void ConnectHandlers();
    // The clipboard switch's look on both toolbars.
    void ShowClipboardSwitch(bool on);
    void LoadSettings();
    void AlignStrip();
    void UpdateMask();
    void ApplyStripLook(int height, const QColor &colour);
    void OpenFirstExistingFolder(const QStringList &folders);
    SimilarityMask IgnoreMaskFor(QSize pictureSize) const override;
    // The ignored regions as marks along the sizing frame (never part of a capture).
    void PaintIgnoreRegionMarks(QPainter &painter) const;
    QRect CaptureAreaAboveStrip() const;
    void ShowStripMenu(const QPoint &globalPosition);
    // What a continuous run shows, on both toolbars.
    void ShowRunning(bool running) override;
    void ShowCountdown(int minutesLeft, std::optional<std::chrono::milliseconds> grabTime,
                       bool neverSettles) override;
    bool OwnWindowOverCaptureArea(bool includeStrip) const override;
    void SetSeriesButtonsImage(int index);
    void SetSeriesButtonsHint(const QString &hint);
    // The screen rectangle under a child widget, in device pixels.
    QRect ToDevicePixels(const QWidget &area) const;
    Qt::Edges SizingEdgesAt(const QPoint &position) const;
    void StartDrag(QMouseEvent *event);
    bool ContinueManualDrag(QEvent *event);
    void SnapToWorkArea();
    void FitInWorkArea();
    void CentreInWorkArea();
    bool ContinueOwnResize(const QPoint &globalPosition);
    // Maximising and restoring done by the frame itself where no window manager does it.
    void MaximiseWithoutWindowManager(bool maximise);

    Services services_;
    QPointer<QWidget> settingsDialog_;
    // The PDF export's dialogs are up.
    bool pdfExportOpen_ = false;
    // Whether a capture awaiting the screen is shown, and the hint it replaced.
    bool captureWaitingShown_ = false;
    QString hintBeforeWaiting_;
    ClipboardSaver clipboardSaver_{services_, *this};
    // Stands in for the strip while the frame is narrow; made once the frame is, gone before it.
    std::unique_ptr<CompactToolbar> compact_;
    bool askedForNoShadow_ = false;
    // Dragging with a button other than the left one is done by hand (the window manager's move
    // loop only ends reliably for the left button).
    bool manualDrag_ = false;
    QPoint dragOffset_;
    // A right press on the strip that is released where it was pressed opens the context menu.
    bool rightPressOnStrip_ = false;
    bool rightPressMoved_ = false;
    QPoint rightPressPosition_;
    // The menu opens once a second press can no longer follow: a right click and at once a
    // right drag (a double click that drags) moves the frame as before.
    QTimer *stripMenuTimer_ = nullptr;
    QPoint stripMenuPosition_;
    std::vector<StripMenuEntry> extraMenuEntries_;
    IgnoreRegionEditor *ignoreEditor_ = nullptr;
    // The run grabs through the session and the session compares through the run: each is given
    // the other, and neither uses it while being made.
    ContinuousRun run_{services_, *this, session_, *this, Slides};
    CaptureSession session_{services_, *this, *this, run_};
    QSize sizeAtLastMove_;
    // Placed in the work area at the first showing, once the window is on the screen.
    bool firstShowing_ = true;
    bool centreWhenExposed_ = false;
    // Resizing by the frame's own edges, where the window manager does not take it.
    Qt::Edges ownResizeEdges_;
    QPoint ownResizeStart_;
    QRect ownResizeStartGeometry_;
    // The geometry to go back to after a maximise done without a window manager.
    QRect normalGeometry_;
};
